// Makes the page as one file that runs from a folder or a USB stick (browsers run no
// module files from file:// addresses): the style, the scripts and the module with its
// WebAssembly (the plain build, which every browser runs) inlined into index.html.
//
//     node web/single-file.mjs PAGE_DIR MODULE_JS OUT_HTML
//
// Each of the page's modules becomes a function that returns what it exports, and its
// imports read those; so the modules keep their own names, as in separate files.
import {readFileSync, writeFileSync} from "node:fs";
import {join} from "node:path";

const [pageDir, moduleJs, outHtml] = process.argv.slice(2);
if (!outHtml) {
  console.error("usage: node single-file.mjs PAGE_DIR MODULE_JS OUT_HTML");
  process.exit(2);
}

// In the order of their imports: each only imports modules above it.
const MODULES = ["field.js", "graph.js", "address.js", "record.js", "run.js", "scenarios.js",
                 "model.js", "main.js"];

function inlineModule(file, text) {
  const exported = [];
  const body = text
      .replace(/^import \{([^}]*)\} from "\.\/([^"]+)";$/gm,
               (_, names, from) => `const {${names}} = modules["${from}"];`)
      .replace(/^export (async function|function|class|const) ([A-Za-z_$][\w$]*)/gm,
               (_, kind, name) => {
                 exported.push(name);
                 return `${kind} ${name}`;
               });
  if (/^\s*(import|export)\b/m.test(body)) {
    throw new Error(`${file}: an import or export this script does not know how to inline`);
  }
  return `modules["${file}"] = (() => {\n${body}\nreturn {${exported.join(", ")}};\n})();\n`;
}

const model = readFileSync(moduleJs, "utf8").replace(/^export default loadKelvaneModel;?\s*$/m, "");
let script = `const modules = {};\n${model}\n`;
for (const file of MODULES) {
  script += inlineModule(file, readFileSync(join(pageDir, file), "utf8"));
}
script += 'modules["main.js"].startPage(loadKelvaneModel);\n';
const safe = (text) => text.replaceAll("</script", "<\\/script");

let html = readFileSync(join(pageDir, "index.html"), "utf8");
const replace = (from, to) => {
  if (!html.includes(from)) {
    throw new Error(`index.html no longer has ${from}`);
  }
  html = html.replace(from, () => to);
};
replace('<html lang="en">', '<html lang="en" data-single-file>');
replace('<link rel="stylesheet" href="style.css">',
        `<style>\n${readFileSync(join(pageDir, "style.css"), "utf8")}</style>`);
replace('<script src="offline.js"></script>',
        `<script>\n${safe(readFileSync(join(pageDir, "offline.js"), "utf8"))}</script>`);
replace('<script type="module" src="main.js"></script>',
        `<script type="module">\n${safe(script)}</script>`);
writeFileSync(outHtml, html);
