// The assistant view, the bench quick-pick bar, the disclaimer and the data
// and update view.

import assert from 'node:assert/strict';
import { beforeEach, describe, test } from 'node:test';

import { advance, dataStubs, openPanelPage, readJson, settle, usePanelAndBrowser, waitCommands, waitFor } from './harness.mjs';

let panel, browser, baseStatus;
usePanelAndBrowser(async (started) => {
  ({ panel, browser } = started);
  baseStatus = await readJson('status.json');
});
beforeEach(async () => { await panel.setStatus(baseStatus); await panel.commands(); });

async function openView(view, options = {}) {
  const opened = await openPanelPage(browser, panel, '/', { ...options, stubs: { ...dataStubs(panel), ...(options.stubs || {}) } });
  await settle(opened.page);
  await opened.page.locator(`.nav-item[data-arg="${view}"]`).click();
  await settle(opened.page);
  return opened;
}
// The commands a test's clicks sent, without the page's start-up ones.
async function sent(predicate = (c) => c.length > 0) {
  const start = (c) => c !== 'SetTheme:light' && c !== 'PanelReady';
  return (await waitCommands(panel, (c) => predicate(c.filter(start)))).filter(start);
}
const seg = (page) => page.locator('.set-row .seg button.active').innerText();

describe('assistant view', () => {
  for (const [scale, mark] of [[0.85, '紧凑'], [1.0, '自动'], [1.15, '偏大'], [0.94, '自动'], [1.06, '自动']]) {
    test(`a HUD scale of ${scale} marks ${mark}`, async () => {
      await panel.setStatus({ ...baseStatus, hud_scale: scale });
      const { page } = await openView('helper');
      assert.equal(await seg(page), mark);
    });
  }

  test('each switch moves at once, sends its command, and the next poll puts back the server\'s state', async () => {
    const { page } = await openView('helper');
    const rows = ['toggle_bench', 'toggle_build', 'toggle_auto_panel', 'toggle_chat_hotkey', 'toggle_calibrate'];
    for (const cmd of rows) {
      const sw = page.locator(`.switch[data-arg="${cmd}"]`);
      const before = await sw.getAttribute('class');
      await sw.click();
      assert.notEqual(await page.locator(`.switch[data-arg="${cmd}"]`).getAttribute('class'), before, cmd);
      await settle(page);
      await advance(page, 150);
      assert.equal(await page.locator(`.switch[data-arg="${cmd}"]`).getAttribute('class'), before, cmd + ' back to the server state');
    }
    await page.locator('.seg button[data-arg="hud_scale_lg"]').click();
    const commands = await sent((c) => c.length >= 6);
    assert.deepEqual(commands, ['ToggleBench', 'ToggleBuild', 'ToggleAutoPanel', 'ToggleChatHotkey', 'ToggleCalibrate', 'SetHudScale:1.15']);
  });

  test('the swap switch opens the disclaimer; nothing is sent until the box is ticked and confirmed', async () => {
    const { page } = await openView('helper');
    await page.locator('.switch[data-act="onToggleBenchSwap"]').click();
    assert.equal(await page.locator('.risk-title').innerText(), '⚠️ 高风险功能免责声明（自动抢备战席英雄）');
    assert.equal(await page.locator('#risk-confirm').isDisabled(), true);
    await page.getByRole('button', { name: '取消（保持关闭）' }).click();
    assert.equal(await page.locator('.modal').count(), 0);
    await page.locator('.switch[data-act="onToggleBenchSwap"]').click();
    await page.locator('#risk-ack').check();
    assert.equal(await page.locator('#risk-confirm').isDisabled(), false);
    await page.locator('#risk-ack').uncheck();
    assert.equal(await page.locator('#risk-confirm').isDisabled(), true);
    await settle(page);
    assert.deepEqual((await panel.commands()).filter((c) => c !== 'SetTheme:light' && c !== 'PanelReady'), []);
    await page.locator('#risk-ack').check();
    await page.locator('#risk-confirm').click();
    assert.equal(await page.locator('.switch[data-act="onToggleBenchSwap"]').getAttribute('class'), 'switch on');
    assert.deepEqual(await sent(), ['SetAutoBenchSwap:true']);
  });

  test('turning the swap off sends at once without a question', async () => {
    await panel.setStatus({ ...baseStatus, auto_bench_swap: true });
    const { page } = await openView('helper');
    await page.locator('.switch[data-act="onToggleBenchSwap"]').click();
    assert.equal(await page.locator('.modal').count(), 0);
    assert.deepEqual(await sent(), ['SetAutoBenchSwap:false']);
  });

  test('the wish list: chips by position, an exact title beats containment, and removal', async () => {
    const heroes = { band: 'normal', patch: '1', heroes: [
      { id: 11, name: 'Yi', title: '无极剑圣', tier: 'A', win_rate: 50, pick_rate: 1, games: 1, rank: 1 },
      { id: 24, name: 'Jax', title: '武器大师', tier: 'A', win_rate: 50, pick_rate: 1, games: 1, rank: 2 },
      { id: 7, name: 'LeBlanc', title: '诡术妖姬', tier: 'A', win_rate: 50, pick_rate: 1, games: 1, rank: 3 },
      { id: 8, name: 'Vlad', title: '剑圣', tier: 'A', win_rate: 50, pick_rate: 1, games: 1, rank: 4 } ] };
    await panel.setStatus({ ...baseStatus, bench_wishlist_ids: [24, 999] });
    const { page } = await openView('helper', { stubs: { '/api/heroes': heroes } });
    assert.deepEqual(await page.locator('.wish-chip').allTextContents(), ['1Jax×', '2#999×']);
    assert.match(await page.locator('.wish .muted').first().innerText(), /^心愿英雄优先列表（涵盖全 4 位英雄，/, 'the count is the list\'s own');
    await page.locator('#wish-hero-input').fill('剑圣');
    await page.locator('#wish-hero-input').press('Enter');
    assert.deepEqual(await sent(), ['AddBenchWish:8']);
    await page.locator('#wish-hero-input').fill('yi (无极剑圣)');
    await page.getByRole('button', { name: '+ 添加英雄' }).click();
    assert.deepEqual(await sent(), ['AddBenchWish:11']);
    await page.locator('#wish-hero-input').fill('nobody');
    await page.locator('#wish-hero-input').press('Enter');
    await page.locator('.wish-chip').first().locator('button').click();
    assert.deepEqual(await sent(), ['RemoveBenchWish:24']);
  });

  test('the log box shows the recent lines as text', async () => {
    await panel.setStatus({ ...baseStatus, recent_logs: ['[1] <b>一</b>', '[2] 二'] });
    const { page } = await openView('helper');
    assert.equal(await page.locator('.log-box').innerText(), '[1] <b>一</b>\n[2] 二');
  });
});

describe('bench bar', () => {
  const bench = [{ id: 1, name: 'Annie', win_rate: 53.5, owned: true }, { id: 2, name: 'Olaf', win_rate: 0, owned: false }];

  test('champion select without a bench waits; identical polls do not rebuild the bar', async () => {
    await panel.setStatus({ ...baseStatus, status_text: '选人阶段', bench_champions: [] });
    const { page } = await openView('match');
    assert.equal(await page.locator('#global-bench-bar').isVisible(), true);
    assert.match(await page.locator('#global-bench-bar').innerText(), /等待备战席刷出英雄（刷出后直接点头像即可跳过转圈秒换）\.\.\./);
    await panel.setStatus({ ...baseStatus, status_text: '选人阶段', bench_champions: bench });
    await advance(page, 900);
    await page.evaluate(() => { document.querySelector('#global-bench-bar .bench-btn').dataset.mark = '1'; });
    await panel.setStatus({ ...baseStatus, status_text: '选人阶段 ', bench_champions: bench });
    await advance(page, 900);
    assert.equal(await page.locator('#global-bench-bar [data-mark]').count(), 1);
    assert.deepEqual(await page.locator('.bench-btn').allTextContents(), ['Annie53.5%', 'Olaf(未拥有)']);
    assert.equal(await page.locator('.bench-btn').nth(1).isDisabled(), true);
    await panel.setStatus({ ...baseStatus, status_text: '待机中', bench_champions: [] });
    await advance(page, 900);
    assert.equal(await page.locator('#global-bench-bar').isVisible(), false);
  });

  test('a bench button while the swap is off opens the disclaimer and sends no swap', async () => {
    await panel.setStatus({ ...baseStatus, status_text: '选人阶段', bench_champions: bench });
    const { page, requests } = await openView('match');
    await page.locator('.bench-btn').first().click();
    assert.equal(await page.locator('.risk-title').count(), 1);
    assert.equal(requests.filter((r) => r.startsWith('/api/bench_swap')).length, 0);
  });

  test('a swap reply shows on the button for 1.4 s', async () => {
    await panel.setStatus({ ...baseStatus, status_text: '选人阶段', bench_champions: bench, auto_bench_swap: true });
    const { page, requests } = await openView('match', { stubs: { '/api/bench_swap?id=': { ok: false, error: '换人失败（未拥有或已被抢）' } } });
    const btn = page.locator('.bench-btn').first();
    await btn.click();
    await waitFor(page, () => document.querySelector('.bench-btn').textContent === '换人失败（未拥有或已被抢）');
    assert.ok(requests.includes('/api/bench_swap?id=1'));
    await advance(page, 1300);
    assert.equal(await btn.textContent(), '换人失败（未拥有或已被抢）');
    await advance(page, 150);
    assert.equal(await btn.textContent(), 'Annie53.5%');
  });
});

describe('data view', () => {
  test('band buttons and the data update are disabled while updating', async () => {
    const { page } = await openView('data');
    await page.locator('.band-btn[data-arg="band_mid"]').click();
    assert.equal(await page.locator('.band-btn:disabled').count(), 4);
    assert.equal(await page.locator('.btn-primary').first().innerText(), '正在后台同步最新大数据，请稍候...');
    assert.deepEqual(await sent(), ['SetBand:mid']);
  });

  test('update texts and disabled states', async () => {
    await panel.setStatus({ ...baseStatus, update_available: true, latest_version: '1.0.2', update_notes: '修复 <问题>',
      update_message: '发现新版本 v1.0.2，可一键在线升级' });
    const { page } = await openView('data');
    assert.match(await page.locator('.box').nth(1).innerText(), /当前软件版本：v1\.0\.1 → 发现新版本 v1\.0\.2/);
    assert.equal(await page.getByRole('button', { name: '立即一键升级到 v1.0.2' }).count(), 1);
    assert.equal(await page.locator('.box').nth(1).locator('.log-box').innerText(), '修复 <问题>');
    await page.getByRole('button', { name: '立即一键升级到 v1.0.2' }).click();
    assert.deepEqual(await sent(), ['InstallAppUpdate']);
    await panel.setStatus({ ...baseStatus, update_available: true, latest_version: '1.0.2', update_downloading: true });
    await advance(page, 900);
    assert.equal(await page.getByRole('button', { name: '正在下载新版安装包并准备升级...' }).isDisabled(), true);
    assert.equal(await page.getByRole('button', { name: '检查软件更新' }).isDisabled(), true);
    await panel.setStatus(baseStatus);
    await advance(page, 900);
    assert.equal(await page.locator('.box').nth(1).locator('.small').first().innerText(), '每次启动自动检测 GitHub 新版本（国内镜像加速，免梯子一键升级）');
  });
});
