// Runs one page test file under node's test runner, or tells CTest to skip it
// (exit code 77) when what the page tests need is not on the machine. The
// runner turns any exit of a test file's own process into a failure, so the
// check has to happen here, before it starts.
//
//   node run.mjs report.test.mjs

import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { createRequire } from 'node:module';

const skip = (why) => {
  console.log(`${why}: page tests skipped`);
  process.exit(77);
};

try {
  createRequire(import.meta.url).resolve('playwright-core');
} catch {
  skip('playwright-core is not installed (tools/install-page-tests.sh)');
}
if (!['/usr/bin/chromium', '/usr/bin/chromium-browser'].some((p) => existsSync(p))) skip('chromium is missing');
if (!process.env.VORLINK_PAGE_SERVER || !existsSync(process.env.VORLINK_PAGE_SERVER)) skip('the page server is missing');

const run = spawnSync(process.execPath, ['--test', '--test-reporter=tap', '--test-concurrency=1', process.argv[2]],
  { stdio: 'inherit' });
process.exit(run.status ?? 1);
