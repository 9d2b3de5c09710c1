// Every view fits the window it is shown in, at the size the main window
// opens with and at its smallest: no element reaches past the window's
// edge (a control cut off) and nothing needs sideways scrolling.

import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { openPanelPage, readJson, settle, usePanelAndBrowser, WINDOW_SIZES } from './harness.mjs';

let panel, browser, baseStatus, real;
usePanelAndBrowser(async (started) => {
  ({ panel, browser } = started);
  baseStatus = await readJson('status.json');
  real = await panel.realMatch();
  await panel.setStatus(busyStatus());
  await panel.setMatch(busyMatch());
});

// Everything the title bar can hold at once, with long texts.
const busyStatus = () => ({ ...baseStatus, status_text: '对局中 - 虚空之女·卡莎', update_available: true, latest_version: '1.0.2',
  update_notes: '修复若干问题', update_message: '发现新版本 v1.0.2，可一键在线升级',
  bench_champions: [1, 11, 8, 22, 51, 67].map((id, i) => ({ id, name: '英雄' + id, win_rate: 48 + i, owned: i !== 2 })) });
const busyMatch = () => ({ ...real, match_mmr: 1724, match_tier: '钻石 III', self_mmr: 1810, self_tier: '钻石 II', self_mmr_confidence: 86,
  self_mmr_samples: 37, self_mmr_delta: -14 });

const longName = '一个名字非常非常长的召唤师';
function detailPlayer(i, win) {
  return { name: longName + i, tag: '#12345', champion_id: i + 1, champion_name: '英雄' + i, mvp_tag: i === 0 ? (win ? 'MVP' : 'SVP') : '',
    spells: [{ id: 4, name: '闪现', cooldown: 300, desc: '' }, { id: 7, name: '治疗术', cooldown: 240, desc: '' }],
    items: [3089, 3157, 3020, 3135, 3165, 3116].map((id) => ({ id, name: '#' + id, price: 3000, desc: '' })),
    augments: [1, 2, 3, 4, 5, 6].map((id) => ({ id, name: '#' + id, tier: ['prismatic', 'gold', 'silver'][id % 3], desc: '' })),
    kills: 18, deaths: 12, assists: 27, gold: 17543, damage: 64321, damage_share: 34, damage_conversion: 366, score: 13.7 };
}
const detailTeam = (win) => ({ win, total_kills: 58, total_deaths: 61, total_assists: 120, total_gold: 81234, towers: 11,
  players: [0, 1, 2, 3, 4].map((i) => detailPlayer(i, win)) });
const detail = { ok: true, game: { game_duration: 1325, queue_id: 2400, game_creation: 1778860291493,
  teams: [detailTeam(true), detailTeam(false)] } };
const lookup = () => ({ ok: true, player: { ...real.blue_team.find((p) => p.is_self), est_mmr: 2210, est_tier: '钻石 IV',
  mmr_note: '近 20 场对局估算' } });

// Elements that reach past the window's left or right edge, and boxes that
// scroll sideways. Text cut with an ellipsis on purpose stays inside its box.
function outside() {
  const width = document.documentElement.clientWidth;
  const name = (el) => el.tagName.toLowerCase() + (el.id ? '#' + el.id : '') +
    (el.className && typeof el.className === 'string' ? '.' + el.className.trim().split(/\s+/).join('.') : '') +
    ' "' + (el.textContent || '').trim().slice(0, 24) + '"';
  const cut = (el) => {
    for (let up = el.parentElement; up; up = up.parentElement) {
      const s = getComputedStyle(up);
      if (s.textOverflow === 'ellipsis' && s.overflowX !== 'visible') return true;
    }
    return false;
  };
  const found = [];
  if (document.documentElement.scrollWidth > width) found.push('the page scrolls sideways: ' + document.documentElement.scrollWidth);
  for (const el of document.querySelectorAll('body *')) {
    const style = getComputedStyle(el);
    if (style.display === 'none' || style.visibility === 'hidden') continue;
    const box = el.getBoundingClientRect();
    if (!box.width && !box.height) continue;
    if ((box.right > width + 0.5 || box.left < -0.5) && !cut(el)) {
      found.push(`${name(el)} spans ${Math.round(box.left)}..${Math.round(box.right)} of ${width}`);
    }
    if (['auto', 'scroll'].includes(style.overflowX) && el.scrollWidth > el.clientWidth + 1) {
      found.push(`${name(el)} scrolls sideways (${el.scrollWidth} in ${el.clientWidth})`);
    }
  }
  return found;
}

const views = [
  ['the match report with a full title bar', null],
  ['the player search with a result', async (page) => {
    await page.locator('.nav-item[data-arg="lookup"]').click();
    await page.getByRole('button', { name: '查我自己' }).click();
    await page.waitForSelector('.lk-result');
  }],
  ['the hero data', async (page) => { await page.locator('.nav-item[data-arg="heroes"]').click(); await page.waitForSelector('.hd-name'); }],
  ['the assistant', (page) => page.locator('.nav-item[data-arg="helper"]').click()],
  ['the data and updates', (page) => page.locator('.nav-item[data-arg="data"]').click()],
  ['the about view', (page) => page.locator('.nav-item[data-arg="about"]').click()],
  ['a game detail of ten players with six augments each', async (page) => {
    await page.locator('.card.self .game-row').first().click();
    await page.waitForSelector('.gd-row');
  }],
  ['the risk dialog', async (page) => {
    await page.locator('.nav-item[data-arg="helper"]').click();
    await page.locator('.switch[data-act="onToggleBenchSwap"]').click();
  }],
];

for (const viewport of WINDOW_SIZES) {
  for (const scale of ['1', '1.12']) {
    describe(`a ${viewport.width}x${viewport.height} window, font scale ${scale}`, () => {
      for (const [what, show] of views) {
        test(`${what} fits`, async () => {
          const { page, context } = await openPanelPage(browser, panel, '/', { viewport, clock: false,
            storage: { vor_font_scale: scale }, stubs: { '/api/game?id=': detail, '/api/lookup?name=': lookup } });
          await settle(page);
          if (show) await show(page);
          await settle(page);
          assert.deepEqual(await page.evaluate(outside), []);
          if (!show) {
            const refresh = await page.locator('#btn-refresh').boundingBox();
            assert.ok(refresh.x + refresh.width <= viewport.width - 8, `刷新战绩 ends at ${refresh.x + refresh.width}`);
            assert.equal(await page.locator('#tb-self-mmr').isVisible(), true);
          }
          await context.close();
        });
      }
    });
  }
}
