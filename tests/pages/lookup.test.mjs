// The player search view and the game detail window.

import assert from 'node:assert/strict';
import { beforeEach, describe, test } from 'node:test';

import { advance, openPanelPage, readJson, settle, until, usePanelAndBrowser, waitFor, WINDOW_SIZES } from './harness.mjs';

let panel, browser, baseStatus;
usePanelAndBrowser(async (started) => {
  ({ panel, browser } = started);
  baseStatus = await readJson('status.json');
});
beforeEach(async () => { await panel.setStatus(baseStatus); await panel.setMatch(await panel.realMatch()); });

const player = (fields) => ({ name: '召唤师', tag: '#12345', champion_id: 1, solo_rank: '钻石 II', flex_rank: '', est_mmr: 2380,
  est_tier: '钻石 III', horse_tier: '上等马', horse_type: 'a', streak_text: '3连胜', mmr_note: '近 20 场', games: 20, win_rate: 55,
  kda: 3.21, matches: [{ game_id: 77, champion_id: 1, champion_name: 'Annie', win: true, kills: 5, deaths: 2, assists: 9,
    game_creation: 1778860291493 }], ...fields });

async function openLookup(lookup, options = {}) {
  const opened = await openPanelPage(browser, panel, '/', { permissions: ['clipboard-read', 'clipboard-write'], ...options,
    stubs: { '/api/lookup?name=': lookup, ...(options.stubs || {}) } });
  await settle(opened.page);
  await opened.page.locator('.nav-item[data-arg="lookup"]').click();
  return opened;
}
const history = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('vor_lookup_hist') || '[]'));

describe('search', () => {
  test('查我自己 searches __SELF__ with the input empty, then fills it and the history with the found name', async () => {
    let release;
    const gate = new Promise((r) => { release = r; });
    const { page, requests } = await openLookup(async () => { await gate; return { ok: true, player: player({ name: 'Konata', tag: '#31459' }) }; });
    await page.getByRole('button', { name: '查我自己' }).click();
    assert.equal(await page.locator('#lookup-input').inputValue(), '');
    assert.equal(await page.locator('#content .empty-box h3').innerText(), '正在跨区查询战绩与沃维隐藏分...');
    release();
    await waitFor(page, () => !!document.querySelector('.lk-name'));
    assert.ok(requests.includes('/api/lookup?name=__SELF__'));
    assert.equal(await page.locator('#lookup-input').inputValue(), 'Konata#31459');
    assert.deepEqual(await history(page), ['Konata#31459']);
  });

  test('the history moves a repeated name to the front, keeps eight and survives a reload', async () => {
    const names = ['a#1', 'b#2', 'c#3', 'd#4', 'e#5', 'f#6', 'g#7', 'h#8'];
    const { page } = await openLookup((url) => {
      const [name, tag] = url.searchParams.get('name').split('#');
      return { ok: true, player: player({ name, tag: '#' + tag }) };
    }, { storage: { vor_lookup_hist: JSON.stringify(names) } });
    await page.locator('.hist-name').nth(2).click();
    await waitFor(page, () => document.querySelector('.hist-name')?.textContent === 'c#3');
    assert.deepEqual(await history(page), ['c#3', 'a#1', 'b#2', 'd#4', 'e#5', 'f#6', 'g#7', 'h#8']);
    await page.locator('#lookup-input').fill('  新人#9 ');
    await page.locator('#lookup-input').press('Enter');
    await waitFor(page, () => document.querySelector('.hist-name')?.textContent === '新人#9');
    assert.deepEqual(await history(page), ['新人#9', 'c#3', 'a#1', 'b#2', 'd#4', 'e#5', 'f#6', 'g#7']);
    await page.locator('.hist-chip').nth(1).locator('button').click();
    assert.deepEqual(await history(page), ['新人#9', 'a#1', 'b#2', 'd#4', 'e#5', 'f#6', 'g#7']);
    await page.reload({ waitUntil: 'domcontentloaded' });
    await page.locator('.nav-item[data-arg="lookup"]').click();
    assert.equal(await page.locator('.hist-name').count(), 7);
    await page.getByText('清空全部').click();
    assert.deepEqual(await history(page), []);
    assert.equal(await page.locator('.lk-hist').count(), 0);
  });

  for (const [name, answer, expected] of [
    ['a refusal', { ok: false, error: '未连接到 LOL 客户端，请先登录游戏并以管理员运行助手' }, '未连接到 LOL 客户端，请先登录游戏并以管理员运行助手'],
    ['a refusal without text', { ok: false }, '未查询到该玩家'],
    ['an aborted request', { __abort: true }, '本地查询服务无响应'],
    ['a reply that is not JSON', '<html>', '本地查询服务无响应'],
  ]) {
    test(`${name} shows its failure text`, async () => {
      const { page } = await openLookup(answer);
      await page.locator('#lookup-input').fill('x#1');
      await page.getByRole('button', { name: '查询隐藏分' }).click();
      await waitFor(page, () => document.querySelector('#content .empty-box h3')?.textContent === '查询失败');
      assert.equal(await page.locator('#content .empty-box p').innerText(), expected);
    });
  }

  test('the result: no estimate reads — and 样本不足; no games read —; the sites button copies the name', async () => {
    const { page, requests } = await openLookup({ ok: true, player: player({ est_mmr: 0, est_tier: '', games: 0, win_rate: 0, kda: 0,
      matches: [], solo_rank: '', flex_rank: '' }) });
    await page.locator('#lookup-input').fill('召唤师#12345');
    await page.locator('#lookup-input').press('Enter');
    await waitFor(page, () => !!document.querySelector('.lk-mmr-num'));
    assert.equal(await page.locator('.lk-mmr-num').innerText(), '—');
    assert.equal(await page.locator('.lk-tier').innerText(), '样本不足');
    assert.equal(await page.locator('.lk-ranks').innerText(), '无排位段位');
    assert.deepEqual(await page.locator('.lk-tile-v').allInnerTexts(), ['—', '—', '0 场']);
    assert.equal(await page.locator('.lk-games').innerText(), '暂无公开战绩（可能开启了生涯隐藏）');
    await page.getByRole('button', { name: '🌐 Dunmere 隐藏分' }).click();
    await settle(page);
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), '召唤师#12345');
    assert.ok(requests.includes('/api/open_site?site=dunmere'));
    assert.equal(await page.locator('[data-arg="dunmere"]').innerText(), '已复制ID并打开 ✓');
  });

  test('the search view keeps typed text while the panel polls', async () => {
    const { page } = await openLookup({ ok: false });
    await page.locator('#lookup-input').fill('半个名字');
    await panel.setStatus({ ...baseStatus, status_text: '新状态' });
    await advance(page, 1800);
    assert.equal(await page.locator('#lookup-input').inputValue(), '半个名字');
  });
});

function detailPlayer(fields) {
  return { name: 'P', tag: '#1', champion_id: 1, champion_name: 'Annie', mvp_tag: '', spells: [], items: [], augments: [], kills: 1,
    deaths: 1, assists: 1, gold: 10000, damage: 20000, damage_share: 20, damage_conversion: 150, score: 6.5, ...fields };
}
const game = (teams, fields) => ({ game_duration: 605, queue_id: 2400, game_creation: 1778860291493, teams, ...fields });
const team = (win, players) => ({ win, total_kills: 30, total_deaths: 20, total_assists: 50, total_gold: 61234, towers: 3, players });

async function openDetail(detail, options = {}) {
  const opened = await openPanelPage(browser, panel, '/', { ...options,
    stubs: { '/api/game?id=': detail, '/api/lookup?name=': { ok: false, error: '未连接' } } });
  await settle(opened.page);
  await opened.page.locator('.card.self .game-row').first().click();
  await settle(opened.page);
  return opened;
}

describe('game detail', () => {
  test('head, teams, highlights and slots', async () => {
    const augs = [{ id: 1, name: 'a1', tier: 'prismatic' }, { id: 2, name: 'a2', tier: 'gold' }, { id: 3, name: 'a3', tier: 'silver' }];
    const five = [1, 2, 3, 4, 5].map((id) => ({ id, name: 'x' + id, tier: 'gold' }));
    const { page } = await openDetail({ ok: true, game: game([
      team(true, [detailPlayer({ name: 'Top', damage: 40000, gold: 15000, mvp_tag: 'MVP', augments: augs, damage_conversion: 260 }),
        detailPlayer({ gold: 12000, augments: five })]),
      team(false, [detailPlayer({ damage: 40000, gold: 9000, mvp_tag: 'SVP' }), detailPlayer({ damage: 0, gold: 0 })]),
    ]) });
    assert.equal(await page.locator('.gd-title').innerText(), '沃林托维');
    assert.equal(await page.locator('.gd-when').innerText(), '05-15 23:51 · 时长 10:05（点击任意玩家名可直接查分）');
    const rows = page.locator('.gd-row');
    assert.equal(await rows.nth(0).locator('.gd-aug').count(), 4);
    assert.equal(await rows.nth(0).locator('.gd-aug.empty').count(), 1);
    assert.deepEqual(await rows.nth(0).locator('.gd-aug').evaluateAll((e) => e.map((x) => x.className)),
      ['gd-aug prismatic', 'gd-aug gold', 'gd-aug silver', 'gd-aug empty']);
    assert.equal(await rows.nth(1).locator('.gd-aug').count(), 5);
    assert.equal(await rows.nth(0).locator('.gd-item.empty').count(), 6);
    assert.equal(await page.locator('.gd-best-dmg').count(), 2, 'equal top damage in both teams');
    assert.equal(await page.locator('.gd-best-gold').count(), 2, 'the top gold of each team');
    assert.equal(await page.locator('.gd-conv-high').count(), 1);
    assert.deepEqual(await page.locator('.gd-mvp').allInnerTexts(), ['MVP', 'SVP']);
    assert.match(await page.locator('.gd-team-head').first().innerText(), /胜方 ⚔30\/20\/50 💰61\.2k 🗼3/);
    assert.equal(await rows.nth(0).locator('.gd-num').nth(1).innerText(), '15.00k');
  });

  for (const [queue, title] of [[450, '极地托维'], [420, '对局详情']]) {
    test(`queue ${queue} is titled ${title}`, async () => {
      const { page } = await openDetail({ ok: true, game: game([], { queue_id: queue }) });
      assert.equal(await page.locator('.gd-title').innerText(), title);
    });
  }

  test('failures: the reply\'s text, the fallback text and a broken request', async () => {
    let { page } = await openDetail({ ok: false, error: '无效的对局 ID' });
    assert.equal(await page.locator('.gd-title').innerText(), '加载失败');
    assert.equal(await page.locator('.gd-error').innerText(), '无效的对局 ID');
    ({ page } = await openDetail({ ok: true }));
    assert.equal(await page.locator('.gd-error').innerText(), '暂无该场详细数据');
    ({ page } = await openDetail({ __abort: true }));
    assert.equal(await page.locator('.gd-title').innerText(), '请求异常');
  });

  for (const viewport of WINDOW_SIZES) {
    test(`at ${viewport.width}x${viewport.height} a reply that comes after the window was closed leaves it closed`, async () => {
      // Each request answers only when the test lets it.
      const replies = [];
      const detail = { ok: true, game: game([team(true, [detailPlayer({ name: '迟到的' })])]) };
      const { page } = await openPanelPage(browser, panel, '/', { viewport,
        stubs: { '/api/game?id=': () => new Promise((resolve) => replies.push(() => resolve(detail))) } });
      await settle(page);
      const rows = page.locator('.card.self .game-row');
      await rows.first().click();
      assert.match(await page.locator('.gd-title').innerText(), /^正在加载对局详情 #\d+\.\.\.$/);
      await page.getByRole('button', { name: '关闭', exact: true }).click();
      await until(() => replies.length === 1);
      replies[0]();
      await settle(page);
      assert.equal(await page.locator('#gd-portal').innerHTML(), '', 'closed by the button');
      // Closed with Esc, and a second game opened while the first still loads: only the second draws.
      await rows.nth(1).click();
      await page.keyboard.press('Escape');
      await rows.nth(2).click();
      await until(() => replies.length === 3);
      replies[1]();
      await until(() => page.__inflight === 1);
      for (let i = 0; i < 3; i++) { await page.evaluate(() => 0); await new Promise((r) => setTimeout(r, 20)); }
      assert.match(await page.locator('.gd-title').innerText(), /^正在加载对局详情/, 'the first reply does not draw over the second window');
      replies[2]();
      await settle(page);
      assert.equal(await page.locator('.gd-name').innerText(), '迟到的');
      assert.equal(await page.locator('.modal').count(), 1);
    });
  }

  test('a click on the mask closes, a click inside does not', async () => {
    const { page } = await openDetail({ ok: true, game: game([team(true, [detailPlayer({})])]) });
    await page.locator('.gd-team-head').first().click();
    assert.equal(await page.locator('.modal').count(), 1);
    await page.mouse.click(5, 5);
    assert.equal(await page.locator('.modal').count(), 0);
  });

  test('a tooltip near the right and bottom edges stays inside the window', async () => {
    const { page } = await openDetail({ ok: true, game: game([team(true, [detailPlayer({
      items: [{ id: 3089, name: '灭世者的死亡之帽', price: 3600, desc: '+120 法术强度\n独特被动：魔法强度提高' }] })])]) });
    const slot = page.locator('.gd-item').first();
    await slot.hover();
    assert.equal(await page.locator('#aug-tip .tip-name').innerText(), '灭世者的死亡之帽');
    assert.equal(await page.locator('#aug-tip .tip-tag').innerText(), '💰 3600 金币');
    await page.evaluate(() => {
      const el = document.querySelector('.gd-item');
      el.dispatchEvent(new MouseEvent('mousemove', { bubbles: true, clientX: window.innerWidth - 3, clientY: window.innerHeight - 3 }));
    });
    const box = await page.locator('#aug-tip').boundingBox();
    const size = page.viewportSize();
    assert.ok(box.x >= 14 && box.x + box.width <= size.width - 14, JSON.stringify(box));
    assert.ok(box.y >= 14 && box.y + box.height <= size.height - 14, JSON.stringify(box));
    await page.mouse.move(5, 5);
    assert.equal(await page.locator('#aug-tip').isVisible(), false);
  });

  test('a name with #, quotes and < opens a search for that very name', async () => {
    const odd = 'a#b"c\'<d>';
    const { page, requests } = await openDetail({ ok: true, game: game([team(true, [detailPlayer({ name: odd, tag: '#9' })])]) });
    await page.locator('.gd-name').click();
    await settle(page);
    assert.equal(await page.locator('.modal').count(), 0);
    assert.equal(await page.locator('.nav-item.active').getAttribute('data-arg'), 'lookup');
    const asked = requests.filter((r) => r.startsWith('/api/lookup?name=')).map((r) => decodeURIComponent(r.slice(17)));
    assert.deepEqual(asked, [odd + '#9']);
  });
});
