/* Files compiled into the program; the paths come from CMake definitions. */
    .section .rodata
    .balign 16
    .global quillspan_config_json_start
    .global quillspan_config_json_end
quillspan_config_json_start:
    .incbin QUILLSPAN_CONFIG_FILE
quillspan_config_json_end:
    .balign 16
    .global quillspan_window_icon_start
    .global quillspan_window_icon_end
quillspan_window_icon_start:
    .incbin QUILLSPAN_ICON_FILE
quillspan_window_icon_end:
    .section .note.GNU-stack,"",@progbits
