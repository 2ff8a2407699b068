// Loads the ES module form of Quillstack's GNOME Shell extension (GNOME 45 and later), which no Shell
// here can run, as far as GJS can without one: the module and the GI libraries it imports resolve, it
// exports the extension's class as its default, and that class is made as GNOME 45 makes it (with the
// extension's metadata) and has enable() and disable(). Exits 1 on the first fault.
//   gjs -m check-module.js FOLDER   (FOLDER holds extension.js and metadata.json)
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import System from 'system';

function fail(message) {
    printerr(`check-module.js: ${message}`);
    System.exit(1);
}

const [folder] = ARGV;
if (!folder)
    fail('usage: gjs -m check-module.js FOLDER');
const [, bytes] = Gio.File.new_for_path(`${folder}/metadata.json`).load_contents(null);
const metadata = JSON.parse(new TextDecoder().decode(bytes));
if (!metadata['shell-version'].every(version => Number.parseInt(version) >= 45))
    fail(`the module form names Shells older than 45: ${metadata['shell-version']}`);

const module = await import(GLib.filename_to_uri(`${folder}/extension.js`, null));
if (typeof module.default !== 'function')
    fail('extension.js exports no default class');
const extension = new module.default({...metadata, path: folder});
for (const method of ['enable', 'disable']) {
    if (typeof extension[method] !== 'function')
        fail(`the extension has no ${method}()`);
}
print(`${metadata.uuid}: loads as an ES module for GNOME ${metadata['shell-version'].join(', ')}`);
