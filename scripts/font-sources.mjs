// Where every file served under /fonts/ comes from. Families named after
// proprietary faces are served from free metric-compatible or look-alike
// families, taken from Debian font packages (installed by
// scripts/setup-debian.sh) or npm font packages (package.json).
//
// Each entry: `path`, the served path under /fonts/; `source`, {debian or
// npm: the package, file: the file (absolute for Debian, under the package's
// folder for npm)}; `licence`, {name: the licence file written beside the
// font, files: the texts joined into it}. CFF sources of ".ttf" paths are
// converted to TrueType by the staging.

const DEBIAN_FONTS = "/usr/share/fonts/";
const APACHE_LICENCE = "/usr/share/common-licenses/Apache-2.0";
const STYLES = ["regular", "bold", "italic", "bolditalic"];
// The usual file-name suffixes of the four styles.
const STYLE_SUFFIXES = ["Regular", "Bold", "Italic", "BoldItalic"];
// Google Fonts' static cuts as the expo packages ship them: <folder>/<Family>_<folder>.ttf.
const EXPO_FOLDERS = ["400Regular", "700Bold", "400Regular_Italic", "700Bold_Italic"];

const debian = (pkg, file) => ({ debian: pkg, file: DEBIAN_FONTS + file });
const npm = (pkg, file) => ({ npm: pkg, file });
const fourDebian = (pkg, prefix, suffixes = STYLE_SUFFIXES, extension = ".ttf") =>
  suffixes.map((suffix) => debian(pkg, `${prefix}${suffix}${extension}`));
const expo = (pkg, stem, folders = EXPO_FOLDERS) =>
  folders.map((folder) => npm(pkg, `${folder}/${stem}_${folder}.ttf`));

// A Debian package's licence is its copyright file; for Apache-licensed fonts
// that file points at the licence text, which is joined to it.
function debianLicence(name, pkg, { apache = false } = {}) {
  const files = [{ debian: pkg, file: `/usr/share/doc/${pkg}/copyright` }];
  if (apache) files.push({ debian: pkg, file: APACHE_LICENCE });
  return { name: `LICENSE-${name}.txt`, files };
}
const npmLicence = (name, pkg, file = "LICENSE_FONT") => ({ name: `LICENSE-${name}.txt`, files: [npm(pkg, file)] });

const LIBERATION = "fonts-liberation2";
const URW = "fonts-urw-base35";
const SOURCE_SANS = "source-sans";

const licences = {
  liberation: debianLicence("Liberation", LIBERATION),
  carlito: debianLicence("Carlito", "fonts-crosextra-carlito"),
  caladea: debianLicence("Caladea", "fonts-crosextra-caladea"),
  // fonts-dejavu-extra carries the same copyright file.
  dejavu: debianLicence("DejaVu", "fonts-dejavu-core"),
  lato: debianLicence("Lato", "fonts-lato"),
  openSans: debianLicence("OpenSans", "fonts-open-sans", { apache: true }),
  roboto: debianLicence("Roboto", "fonts-roboto-unhinted", { apache: true }),
  urw: debianLicence("URW", URW),
  cabin: debianLicence("Cabin", "fonts-cabin"),
  noto: debianLicence("NotoSans", "fonts-noto-core"),
  sourceSans: npmLicence("SourceSans", SOURCE_SANS, "LICENSE.md"),
};

// Entries of one family folder; `sources` in the order regular, bold, italic, bolditalic.
function family(key, extension, licence, sources) {
  return sources.map((source, index) => ({ path: `${key}/${STYLES[index]}.${extension}`, source, licence }));
}
const expoFamily = (key, pkg, stem) => family(key, "ttf", npmLicence(stem, pkg), expo(pkg, stem));

const liberation = (stem) => fourDebian(LIBERATION, `truetype/liberation2/${stem}-`);
const dejavu = (files) =>
  files.map((file) =>
    debian(/Oblique|Italic/.test(file) ? "fonts-dejavu-extra" : "fonts-dejavu-core", `truetype/dejavu/${file}`),
  );
const dejavuSans = dejavu([
  "DejaVuSans.ttf",
  "DejaVuSans-Bold.ttf",
  "DejaVuSans-Oblique.ttf",
  "DejaVuSans-BoldOblique.ttf",
]);
const dejavuSerif = dejavu([
  "DejaVuSerif.ttf",
  "DejaVuSerif-Bold.ttf",
  "DejaVuSerif-Italic.ttf",
  "DejaVuSerif-BoldItalic.ttf",
]);
const sourceSans = (folder, extension) =>
  ["Regular", "Bold", "It", "BoldIt"].map((suffix) => npm(SOURCE_SANS, `${folder}/SourceSans3-${suffix}.${extension}`));

/** Every family folder's files: one entry per face of the manifest. */
export const FAMILY_FONT_SOURCES = [
  // Book Antiqua is a Palatino design: URW's Palatino clone P052 (CFF, converted).
  ...family(
    "antiqua",
    "ttf",
    licences.urw,
    fourDebian(URW, "opentype/urw-base35/P052-", ["Roman", "Bold", "Italic", "BoldItalic"], ".otf"),
  ),
  ...family("arial", "ttf", licences.liberation, liberation("LiberationSans")),
  ...family("calibri", "ttf", licences.carlito, fourDebian("fonts-crosextra-carlito", "truetype/crosextra/Carlito-")),
  ...family("cambria", "ttf", licences.caladea, fourDebian("fonts-crosextra-caladea", "truetype/crosextra/Caladea-")),
  // Century Gothic keeps ITC Avant Garde's widths: URW Gothic (CFF, converted).
  ...family(
    "centurygothic",
    "ttf",
    licences.urw,
    fourDebian(URW, "opentype/urw-base35/URWGothic-", ["Book", "Demi", "BookOblique", "DemiOblique"], ".otf"),
  ),
  ...family("courier", "ttf", licences.liberation, liberation("LiberationMono")),
  ...family("dejavusans", "ttf", licences.dejavu, dejavuSans.slice(0, 2)),
  ...family("dejavuserif", "ttf", licences.dejavu, dejavuSerif),
  // Jost is a geometric sans after Futura.
  ...expoFamily("futura", "@expo-google-fonts/jost", "Jost"),
  ...expoFamily("garamond", "@expo-google-fonts/eb-garamond", "EBGaramond"),
  // Gelasio is metric-compatible with Georgia.
  ...expoFamily("georgia", "@expo-google-fonts/gelasio", "Gelasio"),
  // Cabin is a humanist sans after Johnston's and Gill's.
  ...family(
    "gillsans",
    "otf",
    licences.cabin,
    fourDebian("fonts-cabin", "opentype/cabin/Cabin-", STYLE_SUFFIXES, ".otf"),
  ),
  ...family("helvetica", "ttf", licences.liberation, liberation("LiberationSans")),
  ...family("lato", "ttf", licences.lato, fourDebian("fonts-lato", "truetype/lato/Lato-")),
  // Adobe's Source Sans stands in for Adobe's Myriad, as TrueType.
  ...family("myriad", "ttf", licences.sourceSans, sourceSans("TTF", "ttf")),
  ...family("opensans", "ttf", licences.openSans, fourDebian("fonts-open-sans", "truetype/open-sans/OpenSans-")),
  ...family(
    "roboto",
    "ttf",
    licences.roboto,
    fourDebian("fonts-roboto-unhinted", "truetype/roboto/unhinted/RobotoTTF/Roboto-"),
  ),
  ...family("sourcesans", "otf", licences.sourceSans, sourceSans("OTF", "otf")),
  ...family("timesnewroman", "ttf", licences.liberation, liberation("LiberationSerif")),
  // Fira Sans is a humanist sans close to Trebuchet MS.
  ...expoFamily("trebuchet", "@expo-google-fonts/fira-sans", "FiraSans"),
  // DejaVu Sans grew out of Bitstream Vera, Verdana's look-alike.
  ...family("verdana", "ttf", licences.dejavu, dejavuSans),
];

function debianScriptFaces(script) {
  return ["Regular", "Bold"].map((weight) => {
    const path = `NotoSans${script}-${weight}.ttf`;
    return { path, source: debian("fonts-noto-core", `truetype/noto/${path}`), licence: licences.noto };
  });
}

// Debian's CJK faces are CFF collections of every region; these are Google
// Fonts' static TrueType cuts of one region each.
function npmScriptFaces(script, pkg) {
  const sources = expo(pkg, `NotoSans${script}`, ["400Regular", "700Bold"]);
  const licence = npmLicence(`NotoSans${script}`, pkg);
  return ["Regular", "Bold"].map((weight, index) => ({
    path: `NotoSans${script}-${weight}.ttf`,
    source: sources[index],
    licence,
  }));
}

const montserrat = expo("@expo-google-fonts/montserrat", "Montserrat", ["400Regular", "700Bold"]);

/** The files directly under /fonts/: script faces, the chrome's Montserrat and Arial's upper-case copies. */
export const TOP_LEVEL_FONT_SOURCES = [
  ...["Arabic", "Devanagari", "Hebrew", "Thai"].flatMap(debianScriptFaces),
  ...npmScriptFaces("JP", "@expo-google-fonts/noto-sans-jp"),
  ...npmScriptFaces("KR", "@expo-google-fonts/noto-sans-kr"),
  ...npmScriptFaces("SC", "@expo-google-fonts/noto-sans-sc"),
  ...["Montserrat-Regular.ttf", "Montserrat-Bold.ttf"].map((path, index) => ({
    path,
    source: montserrat[index],
    licence: npmLicence("Montserrat", "@expo-google-fonts/montserrat"),
  })),
  ...["ARIAL.TTF", "ARIALBD.TTF", "ARIALI.TTF", "ARIALBI.TTF"].map((path, index) => ({
    path,
    source: liberation("LiberationSans")[index],
    licence: licences.liberation,
  })),
];

/** Every served font file under /fonts/. */
export const FONT_SOURCES = [...FAMILY_FONT_SOURCES, ...TOP_LEVEL_FONT_SOURCES];
