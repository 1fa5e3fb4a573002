// CSV text of the Variables step (separator, logical lines, fields, table,
// status) and the substitution of "{{column}}" references by row values.
import { describe, test } from "node:test";
import assert from "node:assert/strict";

const { detectDelimiter, parseCSVLines, parseCSVLine, parseCSV, CSVFormatError, MAX_CSV_LENGTH } =
  await import("../../../public/js/automation/csv.js");
const { substituteVariables } = await import("../../../public/js/automation/variables.js");
const { readCSVInput } = await import("../../../public/js/automation/csv-input.js");

const plain = (table) => table && { headers: table.headers, rows: table.rows.map((row) => ({ ...row })) };

describe("separators", () => {
  // [text, separator]
  const cases = [
    ["a;b;c\n1,5;2,5;3", ";"],
    ["a\tb,c,d\n1\t2", ","],
    ["a\tb\tc\n1,2,3,4,5", "\t"],
    ["a,b;c", ","],
    ['"x;y;z",b\n', ";"],
    ["a;b;c\r1,2,3,4", ";"],
    ["name\r\nx,y,z", ","],
    ["", ","],
  ];
  test("judged on the first line only", () => {
    for (const [text, separator] of cases) assert.equal(detectDelimiter(text), separator, JSON.stringify(text));
  });
});

describe("logical lines and fields", () => {
  test("line ends outside quotes end a line; inside quotes they belong to the field", () => {
    assert.deepEqual(parseCSVLines("a,b\r\n1,2\r3,4\n\n  \n5,6\n"), ["a,b", "1,2", "3,4", "5,6"]);
    assert.deepEqual(parseCSVLines('a\n"x\ny","say ""hi"""\n2'), ["a", '"x\ny","say ""hi"""', "2"]);
    assert.deepEqual(parseCSVLines("   \n\t\n"), []);
  });

  // [line, separator, fields]
  const cases = [
    ["a,b,c", ",", ["a", "b", "c"]],
    ["a,b,", ",", ["a", "b", ""]],
    ["", ",", [""]],
    ['"a,b",c', ",", ["a,b", "c"]],
    ['"say ""hi""",x', ",", ['say "hi"', "x"]],
    ['ab"c,d"e,f', ",", ["abc,de", "f"]],
    ["1,5;2", ";", ["1,5", "2"]],
    ["\ta\tb", "\t", ["", "a", "b"]],
  ];
  test("fields of one line", () => {
    for (const [line, separator, fields] of cases)
      assert.deepEqual(parseCSVLine(line, separator), fields, JSON.stringify(line));
  });
});

describe("tables", () => {
  test("CRLF and LF files give the same table; blank lines between rows are skipped", () => {
    const lf = parseCSV("name,city\nAda,Oslo\n\nBo,Rome\n");
    assert.deepEqual(plain(lf), {
      headers: ["name", "city"],
      rows: [
        { name: "Ada", city: "Oslo" },
        { name: "Bo", city: "Rome" },
      ],
    });
    assert.deepEqual(plain(parseCSV("name,city\r\nAda,Oslo\r\n\r\nBo,Rome\r\n")), plain(lf));
    assert.deepEqual(plain(parseCSV("name,city\rAda,Oslo\rBo,Rome")), plain(lf));
  });

  test("a leading byte order mark is not part of the first header", () => {
    const table = parseCSV("\uFEFFname;city\nAda;Oslo");
    assert.deepEqual(table.headers, ["name", "city"]);
    assert.equal(table.rows[0].name, "Ada");
  });

  test("semicolon files keep commas in their values", () => {
    assert.deepEqual(plain(parseCSV("name;price;note\nAda;1,50;a, b\n")), {
      headers: ["name", "price", "note"],
      rows: [{ name: "Ada", price: "1,50", note: "a, b" }],
    });
  });

  test("a quoted field keeps its line break and one quote of each doubled pair", () => {
    const table = parseCSV('name,address\n"Ada","1 ""Main"" St\nOslo"\nBo,Rome');
    assert.equal(table.rows.length, 2);
    assert.equal(table.rows[0].address, '1 "Main" St\nOslo');
    assert.equal(table.rows[1].name, "Bo");
  });

  test("short rows get empty values, extra fields are ignored, the later of two equal headers wins", () => {
    assert.deepEqual(plain(parseCSV(" a , b ,a\n 1 , 2 , 3 ,4\nx")), {
      headers: ["a", "b", "a"],
      rows: [
        { a: "3", b: "2" },
        { a: "", b: "" },
      ],
    });
  });

  test("a header line alone has no rows; blank text has no table", () => {
    assert.deepEqual(plain(parseCSV("a,b\n")), { headers: ["a", "b"], rows: [] });
    assert.equal(parseCSV(" \n\t\r\n"), null);
    assert.equal(parseCSV(""), null);
  });

  test("a UTF-16LE TSV upload with its byte order mark reads like UTF-8 text", () => {
    const text = "\tname\tcity\r\n1\tAda\tOslo\r\n2\tBo\tRome\r\n";
    const bytes = Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(text, "utf16le")]);
    const expected = {
      headers: ["", "name", "city"],
      rows: [
        { "": "1", name: "Ada", city: "Oslo" },
        { "": "2", name: "Bo", city: "Rome" },
      ],
    };
    // As the upload reads it (the mark consumed), and with the mark kept as U+FEFF.
    for (const ignoreBOM of [false, true]) {
      const decoded = new TextDecoder("utf-16le", { ignoreBOM }).decode(bytes);
      assert.equal(decoded.startsWith("\uFEFF"), ignoreBOM);
      assert.equal(detectDelimiter(decoded), "\t");
      assert.deepEqual(plain(parseCSV(decoded)), expected, `ignoreBOM ${ignoreBOM}`);
    }
  });

  test("rows have no prototype, so inherited names are not columns", () => {
    const row = parseCSV("name\nAda").rows[0];
    assert.equal(Object.getPrototypeOf(row), null);
    assert.equal(row.constructor, undefined);
    assert.equal(row.toString, undefined);
    const hostile = parseCSV("__proto__,constructor\nx,y").rows[0];
    assert.deepEqual(Object.keys(hostile), ["__proto__", "constructor"]);
    assert.equal(hostile.__proto__, "x");
    assert.equal({}.polluted, undefined);
  });
});

describe("malformed CSV", () => {
  // [text, line where the quote opened]
  const cases = [
    ['name,note\nAda,"unfinished\nBo,fine\nCy,fine', 2],
    ['"a\nb', 1],
    ['a\r\nb\r\n\r\nc,"x""y', 4],
    ['a,b\n"x\ny",z\n"open', 4],
  ];
  test("a text that ends inside quotes names the line where the quote opened", () => {
    for (const [text, line] of cases) {
      assert.throws(
        () => parseCSV(text),
        (error) => {
          assert.ok(error instanceof CSVFormatError, error.name);
          assert.equal(error.line, line, JSON.stringify(text));
          assert.match(error.message, new RegExp(`\\bline ${line}\\b`));
          return true;
        },
      );
    }
  });

  test("the message names the line, never a value", () => {
    assert.throws(
      () => parseCSV('secret\n"hunter2'),
      (error) => !error.message.includes("hunter2"),
    );
  });

  test("a text beyond the size limit is refused, not cut", () => {
    const huge = "a".repeat(MAX_CSV_LENGTH + 1);
    assert.throws(() => parseCSVLines(huge), CSVFormatError);
  });
});

describe("substitution", () => {
  const row = Object.assign(Object.create(null), {
    name: "Ada",
    empty: "",
    price: "$& and $1 and $$",
    " name ": "spaced",
  });
  // [text, result]
  const cases = [
    ["Dear {{name}},", "Dear Ada,"],
    ["{{name}}{{name}}", "AdaAda"],
    ["[{{empty}}]", "[]"],
    ["{{missing}} stays", "{{missing}} stays"],
    ["{{ name }}", "spaced"],
    ["{{Name}}", "{{Name}}"],
    ["{{constructor}} {{toString}} {{__proto__}}", "{{constructor}} {{toString}} {{__proto__}}"],
    ["Cost: {{price}}", "Cost: $& and $1 and $$"],
    ["{{na\nme}}", "{{na\nme}}"],
    ["{{}}", "{{}}"],
    ["{{{name}}}", "{{{name}}}"],
  ];
  test("references are replaced by the row's own values, literally", () => {
    for (const [text, result] of cases) assert.equal(substituteVariables(text, row), result, JSON.stringify(text));
  });

  test("without a row the text is unchanged", () => {
    assert.equal(substituteVariables("Dear {{name}}", null), "Dear {{name}}");
    assert.equal(substituteVariables("Dear {{name}}", undefined), "Dear {{name}}");
  });

  test("a parsed row feeds substitution end to end", () => {
    const [first] = parseCSV('name;total\n"O\'Neil; Jr";$&5').rows;
    assert.equal(
      substituteVariables("{{name}} owes {{total}} {{constructor}}", first),
      "O'Neil; Jr owes $&5 {{constructor}}",
    );
  });
});

describe("the Variables step's status", () => {
  const thousandRows = ["id,name", ...Array.from({ length: 1000 }, (_, index) => `${index},n${index}`)];
  thousandRows[501] = '500,"broken';
  // [text, status, tone, row count or null, detail pattern]
  const cases = [
    ["", "", null, null, /^$/],
    [" \n\t", "", null, null, /^$/],
    ["a,b", "✓ 0 rows", "success", 0, /^$/],
    ["a;b\n1;2\n3;4", "✓ 2 rows", "success", 2, /^$/],
    ["a\n1", "✓ 1 rows", "success", 1, /^$/],
    [thousandRows.join("\n"), "Invalid format", "error", null, /line 502\b/],
  ];
  test("blank, parsed and unparsable text", () => {
    for (const [text, status, tone, rows, detail] of cases) {
      const reading = readCSVInput(text);
      const label = JSON.stringify(text.slice(0, 20));
      assert.equal(reading.status, status, label);
      assert.equal(reading.tone, tone, label);
      assert.equal(reading.table?.rows.length ?? null, rows, label);
      assert.match(reading.detail, detail, label);
    }
  });
});
