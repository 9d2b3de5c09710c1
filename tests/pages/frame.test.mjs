// The main panel's frame: appearance kept across loads, the notice, polling
// and its redraw rules, the ready request and the error capture.

import assert from 'node:assert/strict';
import { beforeEach, describe, test } from 'node:test';

import { advance, openPanelPage, readJson, settle, usePanelAndBrowser, waitCommands, waitFor } from './harness.mjs';

let panel, browser, baseStatus;
usePanelAndBrowser(async (started) => {
  ({ panel, browser } = started);
  baseStatus = await readJson('status.json');
});
beforeEach(async () => {
  await panel.setStatus(baseStatus);
  await panel.setMatch(await panel.realMatch());
  await panel.commands();
});

const theme = (page) => page.evaluate(() => document.documentElement.getAttribute('data-theme'));
const marked = (page, seg) => page.locator(`#${seg} button.active`).innerText();
const stored = (page, key) => page.evaluate((k) => localStorage.getItem(k), key);

describe('first start', () => {
  test('shows the light theme, scale 1.0 and the notice, tells the window light, and asks to be shown once', async () => {
    const { page, errors } = await openPanelPage(browser, panel, '/');
    await settle(page);
    assert.equal(await theme(page), 'light');
    assert.equal(await marked(page, 'seg-theme'), '☀️ 浅色');
    assert.equal(await marked(page, 'seg-scale'), '标准');
    assert.equal(await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--font-scale').trim()), '1');
    assert.equal(await page.locator('#borderless-tip-bar').isVisible(), true);
    assert.equal(await stored(page, 'vor_theme'), 'light');
    await advance(page, 2000);
    const commands = await waitCommands(panel, (c) => c.includes('PanelReady'));
    assert.deepEqual(commands.filter((c) => c === 'SetTheme:light' || c === 'PanelReady'), ['SetTheme:light', 'PanelReady']);
    assert.deepEqual(errors, []);
  });

  test('asks to be shown also when the first poll fails, and then shows the connection box', async () => {
    const { page } = await openPanelPage(browser, panel, '/', { stubs: { '/api/match': { __abort: true } } });
    await waitFor(page, () => document.querySelector('#content h3')?.textContent === '正在连接本地服务...');
    const commands = await waitCommands(panel, (c) => c.includes('PanelReady'));
    assert.equal(commands.filter((c) => c === 'PanelReady').length, 1);
  });
});

describe('appearance', () => {
  test('theme and font scale survive a reload and the window is told the theme at every load', async () => {
    const { page } = await openPanelPage(browser, panel, '/');
    await page.getByRole('button', { name: '🌙 深色' }).click();
    await page.getByRole('button', { name: '大字' }).click();
    assert.equal(await stored(page, 'vor_font_scale'), '1.12');
    await page.reload({ waitUntil: 'domcontentloaded' });
    await settle(page);
    assert.equal(await theme(page), 'dark');
    assert.equal(await marked(page, 'seg-scale'), '大字');
    assert.equal(await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--font-scale').trim()), '1.12');
    const commands = await waitCommands(panel, (c) => c.filter((x) => x === 'SetTheme:dark').length >= 2);
    assert.equal(commands.filter((x) => x === 'SetTheme:dark').length, 2);
  });

  for (const [value, expected] of [['abc', '标准'], ['0', '标准'], ['0.9', '紧凑'], ['1.05', '标准'], ['1.3', '大字']]) {
    test(`a stored font scale of "${value}" marks ${expected}`, async () => {
      const { page } = await openPanelPage(browser, panel, '/', { storage: { vor_font_scale: value } });
      assert.equal(await marked(page, 'seg-scale'), expected);
      if (value === '1.3') assert.equal(await stored(page, 'vor_font_scale'), '1.3');
    });
  }

  test('a stored theme other than light gives the dark theme and is stored as dark', async () => {
    const { page } = await openPanelPage(browser, panel, '/', { storage: { vor_theme: 'blue' } });
    assert.equal(await theme(page), 'dark');
    assert.equal(await stored(page, 'vor_theme'), 'dark');
  });

  test('the acknowledged notice stays hidden for good', async () => {
    const { page } = await openPanelPage(browser, panel, '/');
    await page.getByRole('button', { name: '✓ 我知道了，不再提醒' }).click();
    assert.equal(await page.locator('#borderless-tip-bar').isVisible(), false);
    assert.equal(await stored(page, 'vor_borderless_ack'), '1');
    await page.reload({ waitUntil: 'domcontentloaded' });
    assert.equal(await page.locator('#borderless-tip-bar').isVisible(), false);
  });
});

describe('polling', () => {
  test('polls both routes every 900 ms, never while the document is hidden, and at once when it shows again', async () => {
    const { page, requests } = await openPanelPage(browser, panel, '/', {
      beforeLoad: (p) => p.addInitScript(() => {
        Object.defineProperty(Document.prototype, 'hidden', { get: () => window.__hidden === true, configurable: true });
      }),
    });
    await settle(page);
    const polls = () => requests.filter((r) => r.startsWith('/api/match?t=')).length;
    assert.equal(polls(), 1);
    await advance(page, 1800);
    assert.equal(polls(), 3);
    assert.equal(requests.filter((r) => r.startsWith('/api/status?t=')).length, 3);
    await page.evaluate(() => { window.__hidden = true; document.dispatchEvent(new Event('visibilitychange')); });
    await advance(page, 4500);
    assert.equal(polls(), 3, 'no request while hidden');
    await page.evaluate(() => { window.__hidden = false; document.dispatchEvent(new Event('visibilitychange')); });
    await settle(page);
    assert.equal(polls(), 4, 'a poll at once when visible');
  });

  test('identical replies redraw nothing; a change of either reply redraws', async () => {
    const { page } = await openPanelPage(browser, panel, '/');
    await settle(page);
    const mark = () => page.evaluate(() => { document.querySelector('#content > *').dataset.mark = '1'; });
    const marked = () => page.evaluate(() => !!document.querySelector('#content [data-mark]'));
    await mark();
    await advance(page, 2700);
    assert.equal(await marked(), true, 'unchanged replies keep the drawn view');
    await panel.setStatus({ ...baseStatus, status_text: '对局中 - 黑暗之女' });
    await advance(page, 900);
    assert.equal(await marked(), false);
    assert.equal(await page.locator('#tb-status').innerText(), '对局中 - 黑暗之女');
    await mark();
    const match = await panel.realMatch();
    match.blue_team[0].name = '换了名字';
    await panel.setMatch(match);
    await advance(page, 900);
    assert.equal(await marked(), false);
  });

  test('on the search view a new report leaves the content alone while the status pill and side foot follow', async () => {
    const { page } = await openPanelPage(browser, panel, '/');
    await settle(page);
    await page.getByText('🔍 战绩查分').click();
    await page.evaluate(() => { document.querySelector('#content > *').dataset.mark = '1'; });
    const match = await panel.realMatch();
    match.blue_team[0].name = '新报告';
    await panel.setMatch(match);
    await panel.setStatus({ ...baseStatus, status_text: '选人阶段', patch: '16.1', band: 'high' });
    await advance(page, 900);
    assert.equal(await page.evaluate(() => !!document.querySelector('#content [data-mark]')), true);
    assert.equal(await page.locator('#tb-status').innerText(), '选人阶段');
    assert.equal(await page.locator('#sf-patch').innerText(), '16.1');
    assert.equal(await page.locator('#sf-band').innerText(), '高分');
    assert.equal(await page.locator('#tb-match-actions').isVisible(), false);
  });

  test('the title bar shows the rating pills and the update button only when there is something to show', async () => {
    const match = await panel.realMatch();
    Object.assign(match, { match_mmr: 1850, match_tier: '黄金 II', self_mmr: 2010, self_tier: '铂金 IV',
      self_mmr_confidence: 72, self_mmr_samples: 31, self_mmr_delta: -14 });
    await panel.setMatch(match);
    await panel.setStatus({ ...baseStatus, update_available: true, latest_version: '1.0.2' });
    const { page } = await openPanelPage(browser, panel, '/');
    await settle(page);
    assert.equal(await page.locator('#tb-mode').innerText(), '沃林托维');
    assert.equal(await page.locator('#tb-match-mmr').innerText(), '本局强度: 黄金 II (~1850)');
    assert.equal(await page.locator('#tb-self-mmr').innerText(), '估算隐藏分: 2010 · 铂金 IV (72%)');
    assert.equal(await page.locator('#tb-self-mmr').getAttribute('title'),
      '基于近8局 31 位有段位同局玩家（时间衰减+15%截尾去极值）+ 个人胜率修正 (-14分)');
    assert.equal(await page.locator('#tb-app-update').innerText(), '🎉 新版本 v1.0.2 · 点击升级');
    await panel.setMatch({ ...match, match_mmr: 0, self_mmr: 0 });
    await panel.setStatus(baseStatus);
    await advance(page, 900);
    assert.equal(await page.locator('#tb-match-mmr').isVisible(), false);
    assert.equal(await page.locator('#tb-self-mmr').isVisible(), false);
    assert.equal(await page.locator('#tb-app-update').isVisible(), false);
  });
});

describe('error capture', () => {
  test('a script error is recorded with its place and shown escaped; a rejected promise is recorded only', async () => {
    const { page } = await openPanelPage(browser, panel, '/');
    await settle(page);
    await page.addScriptTag({ content: 'throw new Error("boom <b>x</b>");' });
    await waitFor(page, () => window.__uiErrors.length === 1);
    const line = await page.evaluate(() => window.__uiErrors[0]);
    assert.match(line, /^\[UI错误\] .*boom <b>x<\/b> \(line:1, col:\d+, page:match\)$/);
    assert.equal(await page.locator('#content h3').innerText(), '页面脚本异常');
    assert.match(await page.locator('#content p').innerText(), /boom <b>x<\/b> \(line 1\)$/);
    assert.equal(await page.locator('#content b').count(), 0);
    await page.addScriptTag({ content: 'Promise.reject(new Error("nope")); Promise.reject();' });
    await waitFor(page, () => window.__uiErrors.length === 3);
    assert.deepEqual((await page.evaluate(() => window.__uiErrors)).slice(1), ['[Promise异常] nope', '[Promise异常] unknown']);
    assert.equal(await page.locator('#content h3').innerText(), '页面脚本异常');
    // The next render that has something new replaces the error box.
    await panel.setStatus({ ...baseStatus, status_text: '待机中' });
    await advance(page, 900);
    assert.equal(await page.locator('#team-blue').count(), 1);
  });

  test('keeps the newest ten error lines', async () => {
    const { page } = await openPanelPage(browser, panel, '/');
    for (let i = 0; i < 12; i++) await page.addScriptTag({ content: `Promise.reject(new Error("e${i}"));` });
    await waitFor(page, () => window.__uiErrors.length === 10 && window.__uiErrors[9] === '[Promise异常] e11');
    assert.equal(await page.evaluate(() => window.__uiErrors[0]), '[Promise异常] e2');
  });
});
