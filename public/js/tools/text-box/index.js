// Entry of the text-box tool and its text bar.
