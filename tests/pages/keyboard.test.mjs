// The main page by keyboard alone: Tab reaches the side navigation and the
// game rows, Enter and Space act on them, Esc closes every modal window, the
// focus stays in an open window and keeps its place when a poll redraws.

import assert from 'node:assert/strict';
import { beforeEach, describe, test } from 'node:test';

import { advance, openPanelPage, readJson, settle, usePanelAndBrowser, waitCommands, WINDOW_SIZES } from './harness.mjs';

let panel, browser, baseStatus, real;
usePanelAndBrowser(async (started) => {
  ({ panel, browser } = started);
  baseStatus = await readJson('status.json');
  real = await panel.realMatch();
});
beforeEach(async () => {
  await panel.setStatus(baseStatus);
  await panel.setMatch(real);
  await panel.commands();
});

const detail = { ok: true, game: { game_duration: 605, queue_id: 2400, game_creation: 1778860291493, teams: [
  { win: true, total_kills: 1, total_deaths: 1, total_assists: 1, total_gold: 10000, towers: 1, players: [
    { name: '甲', tag: '#1', champion_id: 1, champion_name: 'Annie', mvp_tag: 'MVP', spells: [], items: [], augments: [], kills: 1,
      deaths: 1, assists: 1, gold: 10000, damage: 20000, damage_share: 100, damage_conversion: 200, score: 9 }] }] } };

async function open(viewport) {
  const opened = await openPanelPage(browser, panel, '/', { viewport, storage: { vor_borderless_ack: '1' },
    stubs: { '/api/game?id=': detail } });
  await settle(opened.page);
  return opened;
}
// What has the keyboard focus, in words a test can compare.
const focused = (page) => page.evaluate(() => {
  const el = document.activeElement;
  if (!el || el === document.body) return 'body';
  if (el.id) return '#' + el.id;
  const act = el.getAttribute('data-act');
  return act ? `${act}:${el.getAttribute('data-arg') ?? el.getAttribute('data-i') ?? ''}` : el.tagName.toLowerCase();
});
// Presses Tab until `want(focus)` holds; the focus stops on the way.
async function tabTo(page, want, limit = 80) {
  const seen = [];
  for (let i = 0; i < limit; i++) {
    await page.keyboard.press('Tab');
    const now = await focused(page);
    seen.push(now);
    if (want(now)) return seen;
  }
  throw new Error('not reached by Tab: ' + seen.join(' '));
}

for (const viewport of WINDOW_SIZES) {
  describe(`at ${viewport.width}x${viewport.height}`, () => {
    test('Tab walks the side navigation in order; Enter and Space open a view; the search field takes the focus', async () => {
      const { page } = await open(viewport);
      const seen = await tabTo(page, (f) => f === 'switchPage:about');
      const nav = seen.filter((f) => f.startsWith('switchPage:'));
      assert.deepEqual(nav, ['match', 'lookup', 'heroes', 'helper', 'data', 'about'].map((k) => 'switchPage:' + k));
      await page.keyboard.press('Shift+Tab');
      await page.keyboard.press('Shift+Tab');
      assert.equal(await focused(page), 'switchPage:helper');
      await page.keyboard.press('Space');
      assert.equal(await page.locator('.box-title').first().innerText(), '游戏内悬浮窗开关');
      assert.equal(await page.locator('.nav-item.active').getAttribute('aria-current'), 'page');
      await page.keyboard.press('Shift+Tab');
      await page.keyboard.press('Shift+Tab');
      assert.equal(await focused(page), 'switchPage:lookup');
      await page.keyboard.press('Enter');
      assert.equal(await focused(page), '#lookup-input', 'the search view opens with its field focused');
      await page.keyboard.type('某人#1');
      assert.equal(await page.locator('#lookup-input').inputValue(), '某人#1');
    });

    test('a game row is reached with Tab and opened with Enter or Space; Esc closes the detail and gives the focus back', async () => {
      const { page } = await open(viewport);
      const row = await tabTo(page, (f) => f.startsWith('openGame:')).then((seen) => seen[seen.length - 1]);
      assert.equal(await page.locator('.game-row:focus').getAttribute('role'), 'button');
      await page.keyboard.press('Enter');
      await settle(page);
      assert.equal(await page.locator('.gd-name').innerText(), '甲');
      assert.equal(await page.locator('[role="dialog"]').count(), 1);
      assert.equal(await focused(page), 'closeGameDetail:', 'the focus moves into the window');
      // Tab goes round the window and never behind it.
      for (let i = 0; i < 4; i++) {
        await page.keyboard.press('Tab');
        assert.ok(await page.evaluate(() => document.getElementById('gd-portal').contains(document.activeElement)));
      }
      await page.keyboard.press('Escape');
      assert.equal(await page.locator('#gd-portal').innerHTML(), '');
      assert.equal(await focused(page), row, 'back on the row it came from');
      await page.keyboard.press('Space');
      await settle(page);
      assert.equal(await page.locator('.gd-name').innerText(), '甲');
      await page.keyboard.press('Escape');
      assert.equal(await page.locator('.modal').count(), 0);
    });

    test('the risk dialog takes the focus, keeps it and closes with Esc without sending anything', async () => {
      const { page } = await open(viewport);
      await page.locator('.nav-item[data-arg="helper"]').click();
      await page.locator('.switch[data-act="onToggleBenchSwap"]').focus();
      await page.keyboard.press('Enter');
      assert.equal(await page.locator('.risk-title').count(), 1);
      assert.equal(await focused(page), '#risk-ack');
      await page.keyboard.press('Space');
      assert.equal(await page.locator('#risk-confirm').isDisabled(), false, 'the box is ticked from the keyboard');
      for (let i = 0; i < 4; i++) {
        await page.keyboard.press('Shift+Tab');
        assert.ok(await page.evaluate(() => document.getElementById('gd-portal').contains(document.activeElement)));
      }
      await page.keyboard.press('Escape');
      assert.equal(await page.locator('.risk-title').count(), 0);
      assert.equal(await focused(page), 'onToggleBenchSwap:');
      await advance(page, 1000);
      const commands = await waitCommands(panel, () => false, 300);
      assert.ok(!commands.some((c) => c.startsWith('SetAutoBenchSwap')), commands.join(' '));
    });
  });
}

describe('redraws', () => {
  test('a poll that redraws the report keeps the focus on the same game row', async () => {
    const { page } = await open();
    await tabTo(page, (f) => f.startsWith('openGame:'));
    await page.keyboard.press('Tab');
    const row = await focused(page);
    await panel.setStatus({ ...baseStatus, recent_logs: [...baseStatus.recent_logs, '[1778860400] 新的一行'] });
    await page.evaluate(() => { document.querySelector('#content > *').dataset.mark = '1'; });
    await advance(page, 900);
    assert.equal(await page.evaluate(() => !!document.querySelector('#content [data-mark]')), false, 'the view was drawn again');
    assert.equal(await focused(page), row);
  });

  test('a hero row chosen by keyboard keeps the focus after the list is drawn again', async () => {
    const { page } = await open();
    await page.locator('.nav-item[data-arg="heroes"]').click();
    await settle(page);
    const second = page.locator('.hd-row').nth(1);
    const id = await second.getAttribute('data-id');
    await second.focus();
    await page.keyboard.press('Enter');
    await settle(page);
    assert.equal(await page.locator('.hd-row.selected').getAttribute('data-id'), id);
    assert.equal(await focused(page), 'hdSelectHero:');
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('data-id')), id);
  });
});
