// Checks kelvane-batch's data packages with the reference implementation of the standard:
// each descriptor named on the command line must be valid (datapackage's Package.load), and
// every row of each of its tables must cast to the table's schema (tableschema's Table),
// a compressed table decompressed first. Prints one line per problem and exits 1 on any.
//
//   node validate.mjs DESCRIPTOR...
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { Readable } from 'node:stream';
import { gunzipSync } from 'node:zlib';
import datapackage from 'datapackage';
import tableschema from 'tableschema';

// The table's CSV text: "compression": "gz" is the standard's; "kelvane:compression": "zstd"
// is kelvane-batch's own field for what the standard does not name.
function tableText(folder, resource) {
    const path = join(folder, resource.path);
    if (resource.compression === 'gz') {
        return gunzipSync(readFileSync(path));
    }
    if (resource['kelvane:compression'] === 'zstd') {
        return execFileSync('zstd', ['-dcq', path], { maxBuffer: 1 << 30 });
    }
    return readFileSync(path);
}

let problems = 0;
function problem(text) {
    console.log(text);
    problems += 1;
}

for (const descriptor of process.argv.slice(2)) {
    const folder = dirname(descriptor);
    const pkg = await datapackage.Package.load(descriptor, { basePath: folder });
    if (!pkg.valid) {
        for (const error of pkg.errors) {
            problem(`${descriptor}: ${error.message}`);
        }
        continue;
    }
    for (const resource of pkg.descriptor.resources) {
        if (!resource.schema) {
            continue;
        }
        const text = tableText(folder, resource);
        const table = await tableschema.Table.load(() => Readable.from([text]), {
            schema: resource.schema,
        });
        try {
            const rows = await table.read({ cast: true });
            if (rows.length === 0) {
                problem(`${descriptor}: ${resource.path} has no rows`);
            }
        } catch (error) {
            const detail = (error.errors || []).map((e) => e.message).join('; ');
            problem(`${descriptor}: ${resource.path}: ${error.message} ${detail}`);
        }
    }
}
console.log(`${problems === 0 ? 'valid' : 'invalid'}: ${process.argv.length - 2} packages`);
process.exit(problems === 0 ? 0 : 1);
