// The personal-data detectors: the fixed categories with their patterns
// and checks, the Luhn check of card numbers, and the category built from
// the user's own terms. Pure; imports nothing.

const PHONE_FORM = /^\d{3}-\d{3}-\d{4}$/;
const BARE_YEAR = /^(?:19|20)\d{2}$/;
const MIN_CARD_DIGITS = 13;
const MAX_CARD_DIGITS = 19;
/** The most terms one custom category takes; more would make one huge pattern. */
export const MAX_CUSTOM_TERMS = 200;

/**
 * The Luhn check of a run of digits: from the right, every second digit is
 * doubled (less 9 above 9) and all are summed; valid when the sum is a
 * multiple of 10. Anything but digits fails.
 */
export function passesLuhnCheck(digits) {
  const text = String(digits ?? "");
  if (!/^\d+$/.test(text)) return false;
  let sum = 0;
  for (let index = text.length - 1, double = false; index >= 0; index -= 1, double = !double) {
    let digit = text.charCodeAt(index) - 48;
    if (double) {
      digit *= 2;
      if (digit > 9) digit -= 9;
    }
    sum += digit;
  }
  return sum % 10 === 0;
}

function isValidCardNumber(text) {
  const digits = text.replace(/\D/g, "");
  return digits.length >= MIN_CARD_DIGITS && digits.length <= MAX_CARD_DIGITS && passesLuhnCheck(digits);
}

function isValidAccountNumber(text) {
  return !PHONE_FORM.test(text) && !BARE_YEAR.test(text);
}

/**
 * The fixed detectors by category id, in the order of the dialog's grid.
 * Each has a `label`, either `regex` or `patterns` [{regex, group?}] (the
 * group's text is then the match), and optionally `validate(text)`.
 */
export const DETERMINISTIC_PII_CATEGORIES = Object.freeze({
  email: {
    label: "Email",
    regex: /\b[A-Z0-9._%+-]+@(?:[A-Z0-9-]+\.)+[A-Z]{2,6}\b/gi,
  },
  phone: {
    label: "Phone",
    regex: /(?<!\d)(?:\+?1[\s.\-]?)?(?:\(\d{3}\)|\d{3})[\s.\-]?\d{3}[\s.\-]?\d{4}(?!\d)/g,
  },
  ssn: {
    label: "SSN",
    patterns: [
      { regex: /(?<![\w*•])(?:\d{3}|\*{3}|[Xx]{3}|•{3})-(?:\d{2}|\*{2}|[Xx]{2}|•{2})-\d{4}\b/g },
      {
        regex:
          /\b(?:SSN|TIN|Social\s+Security(?:\s+(?:Number|No\.?|#))?|Taxpayer\s+ID(?:entification)?(?:\s+(?:Number|No\.?))?)\s*[:#]?\s*((?:\d|\*|X|•){3}[- ]?(?:\d|\*|X|•){2}[- ]?\d{4})\b/gi,
        group: 1,
      },
    ],
  },
  ein: {
    label: "EIN",
    regex: /\b\d{2}-\d{7}\b/g,
  },
  creditCard: {
    label: "Credit Card",
    regex: /\b(?:\d[ -]*?){13,19}\b/g,
    validate: isValidCardNumber,
  },
  accountNumber: {
    label: "Account Number",
    patterns: [
      { regex: /\b(?:[A-Z]\d{2}-\d{6}(?:-\d)?|\d{3}-\d{6})\b/g },
      {
        regex:
          /\b(?:Account|Acct|Policy|Member|Loan)\.?\s*(?:Number|Num\.?|No\.?|#|ID)?\s*[:#]?\s*(?:ending\s+in\s+)?((?=[A-Z0-9*•-]*\d)[A-Z0-9*•][A-Z0-9*•-]{2,22}[A-Z0-9])\b/gi,
        group: 1,
      },
    ],
    validate: isValidAccountNumber,
  },
  ipv4: {
    label: "IPv4",
    regex: /\b(?:25[0-5]|2[0-4]\d|1?\d?\d)(?:\.(?:25[0-5]|2[0-4]\d|1?\d?\d)){3}\b/g,
  },
  date: {
    label: "Date",
    regex:
      /\b(?:\d{1,2}[\/\-]\d{1,2}[\/\-]\d{2,4}|\d{4}-\d{2}-\d{2}|(?:Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Sept|Oct|Nov|Dec|January|February|March|April|June|July|August|September|October|November|December)\s+\d{1,2},\s+\d{4})\b/gi,
  },
});

/** The patterns of a category as [{regex, group?}]. */
export function categoryPatterns(category) {
  if (Array.isArray(category?.patterns)) return category.patterns;
  return category?.regex instanceof RegExp ? [{ regex: category.regex }] : [];
}

/** A term escaped for a pattern: a backslash before . * + ? ^ $ { } ( ) | [ ] and the backslash. */
export function escapePiiTerm(term) {
  return term.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

/**
 * The category of the user's own terms: trimmed, empty ones dropped,
 * duplicates removed, longest first, escaped and joined into one pattern
 * (flags gi). Null without a term. At most MAX_CUSTOM_TERMS terms are
 * taken; more throw, so that none is dropped unseen.
 */
export function buildCustomPiiCategory(terms, label = "Custom") {
  const unique = [...new Set((terms ?? []).map((term) => String(term ?? "").trim()).filter((term) => term.length > 0))];
  if (unique.length === 0) return null;
  if (unique.length > MAX_CUSTOM_TERMS) {
    throw new RangeError(`At most ${MAX_CUSTOM_TERMS} custom terms can be scanned at once.`);
  }
  unique.sort((a, b) => b.length - a.length);
  return { label, regex: new RegExp(unique.map(escapePiiTerm).join("|"), "gi") };
}

/** The custom field's terms: split at commas and line breaks. */
export function splitCustomTerms(value) {
  return String(value ?? "").split(/[,\r\n]+/);
}
