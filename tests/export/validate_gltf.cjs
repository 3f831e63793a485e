// Validates one glTF or GLB file with the Khronos validator and prints one line per issue of
// severity error (0) or warning (1), then "errors N warnings M".
//   node validate_gltf.cjs FILE VALIDATOR_MODULE_FOLDER
'use strict';
const fs = require('fs');
const path = require('path');
const [file, moduleFolder] = process.argv.slice(2);
const validator = require(path.resolve(moduleFolder));
const bytes = new Uint8Array(fs.readFileSync(file));
validator.validateBytes(bytes, {
  uri: path.basename(file),
  maxIssues: 0,
  externalResourceFunction: (uri) =>
    new Promise((resolve, reject) => {
      fs.readFile(path.resolve(path.dirname(file), decodeURIComponent(uri)), (err, data) =>
        err ? reject(err.toString()) : resolve(new Uint8Array(data)));
    }),
}).then((report) => {
  for (const m of report.issues.messages) {
    if (m.severity <= 1) console.log(`${m.severity === 0 ? 'error' : 'warning'} ${m.code} ${m.pointer || ''} ${m.message}`);
  }
  console.log(`errors ${report.issues.numErrors} warnings ${report.issues.numWarnings}`);
}, (failure) => {
  console.log(`error UNREADABLE ${failure}`);
  console.log('errors 1 warnings 0');
});
