// Serves the built page on 127.0.0.1 for a try in the browser and for the browser tests:
// static files from one folder, GET and HEAD only, nothing outside that folder. Every
// answer carries validators (ETag, Last-Modified), so a browser asks again on each visit
// and gets "304 Not Modified" for what it already has.
//
//     node web/serve.mjs FOLDER [PORT]      (no port, or 0: a free one)
//
// Prints the page's address once it listens.
import {createReadStream} from "node:fs";
import {stat} from "node:fs/promises";
import {createServer} from "node:http";
import {extname, join, resolve, sep} from "node:path";
import {fileURLToPath} from "node:url";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".wasm": "application/wasm",
  ".png": "image/png",
  ".csv": "text/csv; charset=utf-8",
  ".svg": "image/svg+xml",
};

// A file's validator: its size and modification time, which change with every rebuild.
function entityTag(info) {
  return `"${info.size.toString(16)}-${Math.floor(info.mtimeMs).toString(16)}"`;
}

// Whether the browser's copy is current: If-None-Match wins over If-Modified-Since.
function unchanged(request, tag, info) {
  const match = request.headers["if-none-match"];
  if (match !== undefined) {
    return match.split(",").some((given) => given.trim().replace(/^W\//, "") === tag || given.trim() === "*");
  }
  const since = Date.parse(request.headers["if-modified-since"] ?? "");
  return !Number.isNaN(since) && Math.floor(info.mtimeMs / 1000) * 1000 <= since;
}

// Resolves with the listening server; its address is server.address().
export function servePage(folder, port = 0) {
  const root = resolve(folder);
  const server = createServer(async (request, response) => {
    if (request.method !== "GET" && request.method !== "HEAD") {
      response.writeHead(405, {"Allow": "GET, HEAD"}).end();
      return;
    }
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
    } catch {
      response.writeHead(400).end("bad address\n");
      return;
    }
    let file = resolve(join(root, path));
    if (file !== root && !file.startsWith(root + sep)) {
      response.writeHead(404).end("not found\n");
      return;
    }
    try {
      if ((await stat(file)).isDirectory()) {
        file = join(file, "index.html");
      }
      const info = await stat(file);
      const tag = entityTag(info);
      const validators = {
        "ETag": tag,
        "Last-Modified": new Date(info.mtimeMs).toUTCString(),
        // Always asked again, so that a rebuilt page is the one shown.
        "Cache-Control": "no-cache",
      };
      if (unchanged(request, tag, info)) {
        response.writeHead(304, validators).end();
        return;
      }
      response.writeHead(200, {
        ...validators,
        "Content-Type": TYPES[extname(file)] ?? "application/octet-stream",
        "Content-Length": info.size,
      });
      if (request.method === "HEAD") {
        response.end();
        return;
      }
      createReadStream(file).pipe(response);
    } catch {
      response.writeHead(404).end("not found\n");
    }
  });
  return new Promise((resolvePromise, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () => resolvePromise(server));
  });
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [folder, portText = "0"] = process.argv.slice(2);
  if (!folder || !/^[0-9]+$/.test(portText) || Number(portText) > 65535) {
    console.error("usage: node serve.mjs FOLDER [PORT]  (PORT: 0..65535, 0 or none: a free one)");
    process.exit(2);
  }
  servePage(folder, Number(portText)).then((server) => {
    console.log(`Kelvane: http://127.0.0.1:${server.address().port}/index.html (Ctrl-C ends)`);
  }, (error) => {
    console.error(`serve.mjs: cannot listen on 127.0.0.1:${portText}: ${error.message}`);
    process.exit(1);
  });
}
