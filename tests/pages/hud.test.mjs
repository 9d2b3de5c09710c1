// The HUD page: the guide card's sections, its empty state, the zoom and
// refresh hooks and its timer.

import assert from 'node:assert/strict';
import { beforeEach, describe, test } from 'node:test';

import { advance, openPanelPage, readJson, settle, usePanelAndBrowser, waitFor } from './harness.mjs';

let panel, browser, guide, status;
usePanelAndBrowser(async (started) => {
  ({ panel, browser } = started);
  guide = await readJson('guide.json');
  status = await readJson('status.json');
});
beforeEach(async () => {
  await panel.setHud(guide);
  await panel.setStatus(status);
});

async function openHud(options) {
  const opened = await openPanelPage(browser, panel, '/hud', { viewport: { width: 492, height: 660 }, ...options });
  await settle(opened.page);
  return opened;
}
const texts = (page, sel) => page.locator(sel).allInnerTexts();

describe('the card', () => {
  test('shows every section of the guide', async () => {
    const { page, errors } = await openHud();
    assert.equal(await page.locator('.champ').innerText(), '黑暗之女');
    assert.deepEqual(await texts(page, '.title-row .pill'), ['53.5%', '#7']);
    assert.equal(await page.locator('.portrait').getAttribute('src'), '/api/icon/1.png');
    assert.deepEqual(await page.locator('.spell-icons img').evaluateAll((e) => e.map((x) => x.getAttribute('src'))),
      ['/api/spell/4.png', '/api/spell/7.png']);
    assert.equal(await page.locator('.spell-text').innerText(), '闪现 治疗术');
    assert.deepEqual(await texts(page, '.picked-pill'), ['疾风骤雨']);
    assert.equal(await page.locator('.picked-pill img').getAttribute('src'), '/api/augment_by_name?name=' + encodeURIComponent('疾风骤雨'));
    assert.equal(await page.locator('.syn-reason').innerText(), '核心推荐');
    assert.equal(await page.locator('.syn-names').innerText(), '虚空之杖 / 巫妖之祸');
    assert.deepEqual(await texts(page, '.tier-tag'), ['棱彩', '黄金', '白银']);
    assert.deepEqual(await texts(page, '.augs .tier-row .chip'), ['疾风骤雨', '踢踏舞', '尤里卡', '法力流转', '连锁闪电', '冷却专家']);
    assert.deepEqual(await texts(page, '.build-names'), ['灭世者的死亡之帽 → 风暴狂涌 → 大天使之杖', '影焰 → 兰德里的折磨 → 灭世者的死亡之帽', '振奋盔甲 / 无终恨意']);
    assert.deepEqual(await texts(page, '.build-wr'), ['55.7%', '56.0%', '后续可选']);
    assert.deepEqual(await texts(page, '.build-row.core .idx'), ['1', '2', '3']);
    assert.equal(await page.locator('.build-row').nth(2).locator('.idx').count(), 0);
    assert.equal(await page.locator('.tip').innerText(), '⚡ 敌方控制较多，优先水银饰带');
    assert.deepEqual(errors, []);
  });

  test('rank 0, hero 0 and empty spells leave their parts out', async () => {
    await panel.setHud({ ...guide, rank: 0, hero_id: 0, spells: '', spell_ids: [4, 7] });
    const { page } = await openHud();
    assert.deepEqual(await texts(page, '.title-row .pill'), ['53.5%']);
    assert.equal(await page.locator('.portrait').count(), 0);
    assert.equal(await page.locator('.spell-box').count(), 0);
  });

  test('a build of five names shows three slots and names; ids missing leave slots empty; no figures read 首选 / 备选', async () => {
    await panel.setHud({ ...guide, core_build: ['一', '二', '三', '四', '五'], core_build_ids: [3089], core_build_wr: 0,
      alt_build_wr: 0, late_items: [], augment_builds: [], top_prismatic: [], top_gold: [], top_silver: [] });
    const { page } = await openHud();
    const core = page.locator('.build-row.core');
    assert.equal(await core.locator('.slot30').count(), 3);
    assert.equal(await core.locator('.slot30 img').count(), 1);
    assert.equal(await core.locator('.build-names').innerText(), '一 → 二 → 三');
    assert.deepEqual(await texts(page, '.build-wr'), ['首选', '备选']);
    assert.equal(await page.locator('.generic-line').innerText(), '当前已选为通用属性沃林，按下方最高胜率三件套出装即可');
    assert.equal(await page.locator('.augs').count(), 0);
  });

  test('texts holding markup show literally', async () => {
    await panel.setHud({ ...guide, champion_name: '<b>&', enemy_tip: '<img src=x onerror=alert(1)>', picked_augments: ['"&<'] });
    const { page } = await openHud();
    assert.equal(await page.locator('.champ').innerText(), '<b>&');
    assert.equal(await page.locator('.tip').innerText(), '⚡ <img src=x onerror=alert(1)>');
    assert.equal(await page.locator('.picked-pill').innerText(), '"&<');
    assert.equal(await page.locator('#app b, img[src="x"]').count(), 0);
  });
});

describe('nothing to show', () => {
  test('a champion without a guide: one line names it, drawn once', async () => {
    await panel.setStatus({ ...status, current_champion: '<i>新英雄</i>' });
    await panel.setHud(null);
    const { page } = await openHud();
    await page.evaluate(() => {
      window.__mutations = 0;
      new MutationObserver(() => window.__mutations++).observe(document.getElementById('app'), { childList: true, subtree: true });
    });
    const line = page.locator('#app .hud .none-line');
    assert.equal(await line.innerText(), '暂无「<i>新英雄</i>」的英雄指南数据');
    assert.equal(await page.locator('#app i').count(), 0);
    const box = await line.evaluate((el) => ({ height: el.getBoundingClientRect().height,
      lineHeight: parseFloat(getComputedStyle(el).fontSize) * 1.6 }));
    assert.ok(box.height <= box.lineHeight, `one line: ${JSON.stringify(box)}`);
    await advance(page, 2500);
    await advance(page, 2500);
    assert.equal(await page.evaluate(() => window.__mutations), 0, 'an unchanged answer draws nothing again');
    // The guide arrives (data updated): the card replaces the line.
    await panel.setHud(guide);
    await advance(page, 2500);
    assert.equal(await page.locator('.champ').innerText(), '黑暗之女');
    assert.equal(await page.locator('.none-line').count(), 0);
  });

  test('a guide with no section says it has no build for the champion', async () => {
    await panel.setHud({ ...guide, picked_augments: [], augment_builds: [], top_prismatic: [], top_gold: [], top_silver: [],
      core_build: [], alt_build: [], late_items: [], enemy_tip: '' });
    const { page } = await openHud();
    assert.equal(await page.locator('.champ').innerText(), '黑暗之女');
    assert.equal(await page.locator('.none-line').innerText(), '暂无该英雄的出装与沃林推荐数据');
    await panel.setHud(guide);
    await advance(page, 2500);
    assert.equal(await page.locator('.none-line').count(), 0, 'a full guide has no such line');
  });

  test('outside a game no guide empties the page once, an empty champion name counts as none', async () => {
    await panel.setStatus({ ...status, current_champion: '' });
    const { page } = await openHud();
    await page.evaluate(() => {
      window.__mutations = 0;
      new MutationObserver(() => window.__mutations++).observe(document.getElementById('app'), { childList: true });
    });
    await panel.setHud(null);
    await advance(page, 2500);
    assert.equal(await page.locator('#app').innerHTML(), '');
    await panel.setHud({ ...guide, champion_name: '' });
    await advance(page, 2500);
    await advance(page, 2500);
    assert.equal(await page.evaluate(() => window.__mutations), 1);
  });
});

describe('icons', () => {
  test('an icon that fails keeps its place as a tile: the card looks the same, without holes', async () => {
    const boxes = (page) => page.locator('#app img').evaluateAll((els) => els.map((el) => {
      const r = el.getBoundingClientRect();
      return [el.className.replace(' missing', ''), Math.round(r.x), Math.round(r.y), Math.round(r.width), Math.round(r.height)];
    }));
    const good = await openHud();
    const expected = await boxes(good.page);
    await good.context.close();
    const failing = Object.fromEntries(['/api/icon/', '/api/item/', '/api/spell/', '/api/augment_by_name', '/api/yuumi_cat.png']
      .map((p) => [p, { __status: 404 }]));
    const { page, errors } = await openHud({ stubs: failing });
    await waitFor(page, () => [...document.querySelectorAll('#app img')].every((i) => i.classList.contains('missing')));
    assert.ok(expected.length > 20);
    assert.deepEqual(await boxes(page), expected);
    const looks = await page.locator('#app img').evaluateAll((els) => els.map((el) => {
      const s = getComputedStyle(el);
      return s.visibility === 'visible' && s.display !== 'none' && s.backgroundColor !== 'rgba(0, 0, 0, 0)';
    }));
    assert.ok(looks.every(Boolean), 'every failed icon shows a tile');
    assert.deepEqual(errors, []);
  });
});

describe('refreshing', () => {
  test('an unchanged guide rebuilds nothing and loads no image again; a changed one rebuilds', async () => {
    const { page, requests } = await openHud();
    const images = () => requests.filter((r) => r.startsWith('/api/item/')).length;
    const first = images();
    assert.ok(first > 0);
    await advance(page, 2500);
    await advance(page, 2500);
    assert.equal(requests.filter((r) => r.startsWith('/api/hud?t=')).length, 3);
    assert.equal(images(), first);
    await panel.setHud({ ...guide, win_rate: 54 });
    await advance(page, 2500);
    assert.equal(await page.locator('.pill.wr').innerText(), '54.0%');
  });

  test('no request while hidden; the host\'s refresh asks at once', async () => {
    const { page, requests } = await openHud({
      beforeLoad: (p) => p.addInitScript(() => {
        Object.defineProperty(Document.prototype, 'hidden', { get: () => window.__hidden === true, configurable: true });
      }),
    });
    const polls = () => requests.filter((r) => r.startsWith('/api/hud?t=')).length;
    await page.evaluate(() => { window.__hidden = true; });
    await advance(page, 7500);
    assert.equal(polls(), 1);
    await page.evaluate(() => window.__setHudZoom && window.__setHudZoom(1.0000) && 0);
    await page.evaluate(() => { window.__refreshHud(); });
    await settle(page);
    assert.equal(polls(), 2);
  });

  test('a failing reply leaves the card as it was', async () => {
    let fail = false;
    const { page } = await openHud({ stubs: { '/api/hud': (url) => (fail ? { __status: 500 } : guide) } });
    fail = true;
    await advance(page, 2500);
    assert.equal(await page.locator('.champ').innerText(), '黑暗之女');
  });
});

describe('zoom', () => {
  for (const [value, expected] of [[0.3, ''], [2, ''], ['abc', ''], [0.42, '0.42'], ['1.2', '1.2'], [1.35, '1.35']]) {
    test(`__setHudZoom(${JSON.stringify(value)}) sets the zoom to ${expected || 'nothing'}`, async () => {
      const { page } = await openHud();
      await page.evaluate((v) => window.__setHudZoom(v), value);
      assert.equal(await page.evaluate(() => document.documentElement.style.zoom), expected);
    });
  }

  test('the zoom stays until the next valid call', async () => {
    const { page } = await openHud();
    await page.evaluate(() => { window.__setHudZoom(0.8); window.__setHudZoom(5); });
    assert.equal(await page.evaluate(() => document.documentElement.style.zoom), '0.8');
  });
});
