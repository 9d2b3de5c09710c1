// The hero data view: list, sorts, filters, detail cards and tables, band
// changes and the no-retry rule.

import assert from 'node:assert/strict';
import { beforeEach, describe, test } from 'node:test';

import { advance, dataStubs, openPanelPage, readJson, settle, usePanelAndBrowser, waitFor } from './harness.mjs';

let panel, browser, baseStatus;
usePanelAndBrowser(async (started) => {
  ({ panel, browser } = started);
  baseStatus = await readJson('status.json');
});
beforeEach(async () => { await panel.setStatus(baseStatus); });

const hero = (id, name, title, fields) => ({ id, name, title, tier: 'A', win_rate: 50, pick_rate: 5, games: 1000, rank: id, ...fields });
const crafted = { band: 'normal', patch: '15.24', heroes: [
  hero(1, '剑圣', 'Master Yi', { win_rate: 55, pick_rate: 3, games: 500, tier: 'S' }),
  hero(2, '剑魔', 'Aatrox', { win_rate: 51, pick_rate: 3, games: 900 }),
  hero(3, '安妮', 'Annie', { win_rate: 47, pick_rate: 8, games: 100, tier: 'C' }),
] };
const detail = (fields) => ({ ok: true, hero: { id: 1, name: '剑圣', title: 'Master Yi', tier: 'S', win_rate: 55, pick_rate: 3, games: 25000,
  rank: 1, total_heroes: 3, builds: [], destiny_items: [], spell_combos: [], items: [], augments: [
    { name: '甲', tier: 'prismatic', desc: '描述一', win_rate: 60, delta: 20, games: 3000, low_sample: false },
    { name: '乙', tier: 'gold', desc: '', win_rate: 49, delta: -0.5, games: 40, low_sample: true },
    { name: '丙', tier: 'gold', desc: '', win_rate: 52, delta: 1, games: 2000, low_sample: false },
  ], ...fields } });

async function openHeroes(stubs, options = {}) {
  const opened = await openPanelPage(browser, panel, '/', { ...options, stubs });
  await settle(opened.page);
  await opened.page.locator('.nav-item[data-arg="heroes"]').click();
  await waitFor(opened.page, () => !!document.querySelector('#hd-list .hd-row'));
  await settle(opened.page);
  return opened;
}
const names = (page) => page.locator('#hd-list .hd-row b').allInnerTexts();

describe('counts', () => {
  test('the texts count the champions the statistics hold, not a fixed number', async () => {
    const { page } = await openHeroes({ '/api/heroes': crafted, '/api/hero_detail': { ok: false, error: '未找到该英雄数据' } });
    assert.equal(await page.locator('#hd-count').innerText(), '3 个英雄');
    assert.equal(await page.locator('#hd-detail p').innerText(),
      '支持查看 3 位英雄的胜率排名、有序三件套、命运之武器、召唤师技能及全沃林胜率表');
    assert.equal(await page.locator('body').evaluate((b) => b.innerText.includes('173')), false);
  });
});

describe('list', () => {
  test('the sample statistics list every champion and select the best one', async () => {
    const { page, errors } = await openHeroes(dataStubs(panel));
    const body = await panel.fixture('/heroes');
    assert.equal(await page.locator('#hd-list .hd-row').count(), body.heroes.length);
    assert.equal(await page.locator('#hd-count').innerText(), `${body.heroes.length} 个英雄`);
    assert.equal(await page.locator('.hd-row.selected b').innerText(), body.heroes[0].name);
    await waitFor(page, () => !!document.querySelector('.hd-name'));
    assert.equal(await page.locator('.hd-name').innerText(), body.heroes[0].name);
    assert.deepEqual(errors, []);
  });

  test('the filter matches name or title, Latin letters in any case', async () => {
    const { page } = await openHeroes({ '/api/heroes': crafted, '/api/hero_detail?id=': detail({}) });
    await page.locator('#hd-search').fill('剑');
    assert.deepEqual(await names(page), ['剑圣', '剑魔']);
    await page.locator('#hd-search').fill('aNNie');
    assert.deepEqual(await names(page), ['安妮']);
    assert.equal(await page.locator('#hd-count').innerText(), '1 个英雄');
    await page.locator('#hd-search').fill('zzz');
    assert.equal(await page.locator('#hd-list').innerText(), '没有匹配的英雄');
  });

  test('pick-rate ties go to more games; sorting by games', async () => {
    const { page } = await openHeroes({ '/api/heroes': crafted, '/api/hero_detail?id=': detail({}) });
    await page.locator('#hd-sort button[data-arg="pick_rate"]').click();
    assert.deepEqual(await names(page), ['安妮', '剑魔', '剑圣']);
    await page.locator('#hd-sort button[data-arg="games"]').click();
    assert.deepEqual(await names(page), ['剑魔', '剑圣', '安妮']);
    assert.equal(await page.locator('#hd-sort button.active').innerText(), '场次');
  });

  test('typing keeps focus and scroll while the panel polls', async () => {
    const { page } = await openHeroes(dataStubs(panel));
    await page.locator('#hd-list').evaluate((el) => { el.scrollTop = 60; });
    await page.locator('#hd-search').focus();
    await page.keyboard.type('a');
    await panel.setStatus({ ...baseStatus, status_text: '轮询中' });
    await advance(page, 1800);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'hd-search');
    assert.equal(await page.locator('#hd-search').inputValue(), 'a');
  });
});

describe('detail', () => {
  test('delta bars, tier counts that ignore the small-sample filter, and no spell card without combinations', async () => {
    const { page } = await openHeroes({ '/api/heroes': crafted, '/api/hero_detail?id=': detail({}) });
    await waitFor(page, () => !!document.querySelector('.hd-name'));
    assert.equal(await page.getByText('召唤师技能').count(), 0);
    assert.deepEqual(await page.locator('.hd-tier-pill').allInnerTexts(), ['全部 3', '棱彩 1', '金色 2', '银色 0']);
    assert.equal(await page.locator('#hd-table-body .hd-trow').count(), 2, 'the small sample is hidden');
    const first = page.locator('#hd-table-body .hd-trow').first();
    assert.equal(await first.locator('.hd-delta').innerText(), '+20.0');
    assert.equal(await first.locator('.hd-bar-fill').evaluate((e) => e.style.width), '100%');
    assert.equal(await first.getAttribute('title'), '甲：描述一');
    await page.locator('[data-change="hdToggleHideLow"]').uncheck();
    assert.equal(await page.locator('#hd-table-body .hd-trow').count(), 3);
    const low = page.locator('#hd-table-body .hd-trow').nth(1);
    assert.equal(await low.locator('.hd-delta').innerText(), '-0.5');
    assert.equal(await low.locator('.hd-bar-fill').evaluate((e) => e.style.width), '8%');
    assert.match(await low.innerText(), /\[低样本\]/);
    assert.deepEqual(await page.locator('.hd-tier-pill').allInnerTexts(), ['全部 3', '棱彩 1', '金色 2', '银色 0']);
    await page.locator('.hd-tier-pill[data-arg="gold"]').click();
    assert.equal(await page.locator('#hd-table-body .hd-trow').count(), 2);
    await page.locator('#hd-aug-search').fill('描述');
    assert.equal(await page.locator('#hd-table-body .hd-trow').count(), 0);
    assert.equal(await page.locator('#hd-table-body').innerText(), '没有符合条件的沃林');
  });

  test('the sample statistics give a full detail with its cards and tables', async () => {
    const { page } = await openHeroes(dataStubs(panel));
    await waitFor(page, () => !!document.querySelector('.hd-name'));
    assert.ok(await page.locator('#hd-table-body .hd-trow').count() > 0);
    await page.locator('.hd-tab[data-arg="items"]').click();
    assert.equal(await page.locator('#hd-aug-search').getAttribute('placeholder'), '搜索装备...');
  });
});

describe('bands and failures', () => {
  test('band pills are disabled while updating and the list and detail reload after', async () => {
    const { page, requests } = await openHeroes(dataStubs(panel));
    const lists = () => requests.filter((r) => r.startsWith('/api/heroes?t=')).length;
    assert.equal(lists(), 1);
    await page.locator('.hd-band[data-arg="band_high"]').click();
    assert.equal(await page.locator('.hd-band:disabled').count(), 4);
    await settle(page);
    const commands = await panel.commands();
    assert.ok(commands.includes('SetBand:high'), commands.join(' '));
    await panel.setStatus({ ...baseStatus, updating: true });
    await advance(page, 900);
    await panel.setStatus({ ...baseStatus, band: 'high', updating: false });
    await advance(page, 900);
    await waitFor(page, () => !document.querySelector('.hd-band:disabled'));
    assert.equal(lists(), 2);
    assert.ok(requests.filter((r) => r.startsWith('/api/hero_detail?id=')).length >= 2);
    assert.equal(await page.locator('.hd-band.active').innerText(), '高分');
  });

  test('a failing hero list is not asked for again until the view is opened again', async () => {
    const { page, requests } = await openPanelPage(browser, panel, '/', { stubs: { '/api/heroes?t=': { __status: 500 } } });
    await settle(page);
    await page.locator('.nav-item[data-arg="heroes"]').click();
    await settle(page);
    await advance(page, 5000);
    const count = () => requests.filter((r) => r.startsWith('/api/heroes?t=')).length;
    assert.equal(count(), 1);
    // The count is the statistics' own (the champion tables came at load).
    const heroes = (await panel.fixture('/heroes')).heroes.length;
    assert.equal(await page.locator('#content h3').innerText(), `正在加载 ${heroes} 位英雄大数据...`);
    await page.locator('.nav-item[data-arg="match"]').click();
    await page.locator('.nav-item[data-arg="heroes"]').click();
    await settle(page);
    assert.equal(count(), 2);
  });
});
