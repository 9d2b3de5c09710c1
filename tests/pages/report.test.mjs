// The match report view against the real server, with the report of the real
// captured queue-2400 game and crafted rows for the edge cases.

import assert from 'node:assert/strict';
import { beforeEach, describe, test } from 'node:test';

import { advance, openPanelPage, readJson, settle, usePanelAndBrowser, waitCommands, waitFor, WINDOW_SIZES } from './harness.mjs';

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

function row(fields) {
  return { puuid: 'p-' + Math.random(), name: '玩家', tag: '#1', champion_id: 1, champion_name: 'Annie', team: 'blue',
    win_rate: 50, games: 10, kda: 2.5, matches: [], ...fields };
}
const idle = { phase: 'InProgress', queue_name: '沃林托维', blue_team: [], red_team: [] };
async function openWith(match, options) {
  if (match) await panel.setMatch(match);
  const opened = await openPanelPage(browser, panel, '/', { permissions: ['clipboard-read', 'clipboard-write'], ...options });
  await settle(opened.page);
  return opened;
}
const cards = (page, team) => page.locator(`#team-${team} .card`);

describe('the captured game', () => {
  test('shows both teams of five with the local player framed and every name as text', async () => {
    const { page, errors } = await openWith(null);
    assert.equal(await cards(page, 'blue').count(), 5);
    assert.equal(await cards(page, 'red').count(), 5);
    const self = page.locator('.card.self');
    assert.equal(await self.count(), 1);
    assert.equal(await self.locator('.nm').innerText(), 'Konata');
    assert.equal(await self.locator('.tg').innerText(), '#31459');
    assert.equal(await self.locator('.badge').first().innerText(), '自己');
    assert.equal(await self.locator('.game-row').count(), 20);
    assert.equal(await self.locator('.game-row').first().locator('.gr-time').innerText(), '05-15 23:51 胜');
    assert.equal(await page.locator('.team-chan').innerText(), 'SGP跨区直连');
    const blueName = real.blue_team[0].name;
    assert.equal(await cards(page, 'blue').first().locator('.nm').innerText(), blueName);
    assert.equal(await cards(page, 'blue').first().locator('.nm').getAttribute('title'), blueName + real.blue_team[0].tag);
    assert.match(await page.locator('#team-red .team-head').innerText(), /红队\s*\d+%\s*KDA \d+\.\d\d/);
    assert.deepEqual(errors, []);
  });

  test('a game row opens that game\'s detail', async () => {
    const { page, requests } = await openWith(null, { stubs: { '/api/game?id=': { ok: false, error: '未连接到 LOL 客户端' } } });
    await page.locator('.card.self .game-row').first().click();
    await settle(page);
    assert.ok(requests.includes('/api/game?id=' + real.blue_team[4].matches[0].game_id), requests.join(' '));
  });
});

describe('the start of a game, while the players are fetched', () => {
  // What a card must not claim about a player whose data is not in yet.
  const EMPTY_CLAIMS = ['无段位', '—', '(0)', '暂无公开战绩', '0%', 'KDA 0.00'];
  // Champion select: only the own team, fetched.
  const champSelect = () => ({ ...real, phase: 'ChampSelect', red_team: [], red_win_rate: 0, red_kda: 0, red_mmr: 0, red_tier: '',
    red_party_summary: '' });
  const cardTexts = (page, team) => cards(page, team).evaluateAll((els) => els.map((e) => e.innerText));
  const head = (page, team) => page.locator(`#team-${team} .team-head`).innerText();

  for (const viewport of WINDOW_SIZES) {
    test(`at ${viewport.width}x${viewport.height} the own team keeps its figures, the others show that they load`, async () => {
      await panel.setStatus({ ...baseStatus, status_text: '选人阶段', current_champion: '' });
      const { page, errors } = await openWith(champSelect(), { viewport });
      const blueBefore = await cardTexts(page, 'blue');
      const blueHead = await head(page, 'blue');
      assert.match(blueHead, /蓝队\s*\d+%\s*KDA \d\.\d\d/);
      assert.equal(await page.locator('#tb-status').innerText(), '选人阶段');

      // The game starts: the worker reads idle until the game answers, and the
      // first roster (names and champions only) replaces the report.
      await panel.setStatus({ ...baseStatus, status_text: '待机中', current_champion: '' });
      await panel.setMatch(await panel.preliminaryMatch());
      await advance(page, 900);
      assert.deepEqual(await cardTexts(page, 'blue'), blueBefore, 'the blue five as fetched in champion select');
      assert.equal(await head(page, 'blue'), blueHead);
      assert.equal(await page.locator('#team-blue .card.pending').count(), 0);
      const red = cards(page, 'red');
      assert.equal(await red.count(), 5);
      assert.equal(await page.locator('#team-red .card.pending[aria-busy="true"]').count(), 5);
      for (const text of await cardTexts(page, 'red')) {
        for (const claim of EMPTY_CLAIMS) assert.ok(!text.includes(claim), `a loading card claims ${claim}: ${text}`);
        assert.match(text, /正在获取近期战绩…/);
      }
      assert.equal(await red.first().locator('.nm').innerText(), real.red_team[0].name, 'names show at once');
      const redHead = await head(page, 'red');
      assert.match(redHead, /红队\s*战绩获取中…/);
      assert.doesNotMatch(redHead, /%|KDA/);
      assert.equal(await page.locator('#tb-status').innerText(), '对局加载中', 'the pill follows the phase');

      // The full report.
      await panel.setMatch(real);
      await advance(page, 900);
      assert.equal(await page.locator('.card.pending').count(), 0);
      assert.match(await head(page, 'red'), /红队\s*\d+%\s*KDA \d+\.\d\d/);
      assert.equal(await red.nth(0).locator('.game-row').count(), real.red_team[0].matches.length);
      assert.deepEqual(errors, []);
    });
  }

  test('a page that opens during the loading shows every card loading and no team figures', async () => {
    await panel.setStatus({ ...baseStatus, status_text: '待机中', current_champion: '' });
    const { page } = await openWith(await panel.preliminaryMatch());
    assert.equal(await page.locator('.card.pending').count(), 10);
    const self = page.locator('.card.self');
    assert.equal(await self.getAttribute('class'), 'card pending self');
    assert.deepEqual(await self.locator('.badge').allInnerTexts(), ['自己']);
    for (const team of ['blue', 'red']) {
      assert.match(await head(page, team), /战绩获取中…/);
      assert.doesNotMatch(await head(page, team), /%|KDA/);
    }
    assert.equal(await page.locator('#tb-self-mmr').isVisible(), false);
  });

  test('a fetched player without games still reads as empty, not as loading', async () => {
    const { page } = await openWith({ ...idle, blue_team: [row({ games: 0, win_rate: 0, kda: 0, streak_text: '生涯隐藏',
      streak_type: 'hidden' })] });
    const card = cards(page, 'blue').first();
    assert.equal(await card.getAttribute('class'), 'card');
    assert.match(await card.innerText(), /无段位[\s\S]*—\s*\(0\)[\s\S]*暂无公开战绩/);
  });

  test('a rating pill known from champion select stays while the game loads', async () => {
    const self = real.blue_team.find((p) => p.is_self);
    const rated = { ...champSelect(), self_mmr: 1680, self_tier: '钻石 IV', self_mmr_confidence: 72, self_mmr_samples: 31, self_mmr_delta: 12 };
    const { page } = await openWith(rated);
    assert.equal(await page.locator('#tb-self-mmr').innerText(), '估算隐藏分: 1680 · 钻石 IV (72%)');
    const preliminary = await panel.preliminaryMatch();
    assert.ok(preliminary.blue_team.concat(preliminary.red_team).some((p) => p.is_self && p.puuid === self.puuid));
    await panel.setMatch(preliminary);
    await advance(page, 900);
    assert.equal(await page.locator('#tb-self-mmr').innerText(), '估算隐藏分: 1680 · 钻石 IV (72%)');
    await panel.setMatch(real);
    await advance(page, 900);
    assert.equal(await page.locator('#tb-self-mmr').isVisible(), false, 'the full report has the last word');
  });
});

describe('status pill', () => {
  for (const [phase, status, shown] of [['GameStart', '待机中', '对局加载中'], ['InProgress', '待机中', '对局中'],
    ['ChampSelect', '待机中', '选人阶段'], ['Idle', '待机中', '待机中'], ['InProgress', '对局中 - 黑暗之女', '对局中 - 黑暗之女'],
    ['GameStart', '', '运行中']]) {
    test(`phase ${phase} with the status ${JSON.stringify(status)} reads ${shown}`, async () => {
      await panel.setStatus({ ...baseStatus, status_text: status });
      const { page } = await openWith({ ...real, phase });
      assert.equal(await page.locator('#tb-status').innerText(), shown);
    });
  }
});

describe('empty states', () => {
  test('no players: the waiting box and no picked-augment bar', async () => {
    const { page } = await openWith(idle);
    assert.equal(await page.locator('#content h3').innerText(), '等待进入选人或对局加载');
    assert.equal(await page.locator('.aug-bar').count(), 0);
  });

  test('blue players without red ones: the red header waits and the hidden roster box shows', async () => {
    const { page } = await openWith({ ...idle, blue_team: [row({})], blue_win_rate: 51.6, blue_kda: 2.345, red_kda: 9 });
    const head = await page.locator('#team-red .team-head').innerText();
    assert.match(head, /红队\s*等待进入加载/);
    assert.doesNotMatch(head, /KDA/);
    assert.equal(await page.locator('.hidden-roster').innerText(), '选人阶段客户端隐藏对手名单，进入加载界面后自动拉取敌方 5 人战绩');
    assert.match(await page.locator('#team-blue .team-head').innerText(), /蓝队\s*52%\s*KDA 2\.35/);
    assert.equal(await page.locator('.team-chan').innerText(), 'LCU本地通道');
  });
});

describe('player cards', () => {
  test('win-rate colours, the dash for no games and the rating pill', async () => {
    const { page } = await openWith({ ...idle, blue_team: [
      row({ name: 'a', win_rate: 55, games: 20, est_mmr: 1830, est_tier: '黄金 I' }),
      row({ name: 'b', win_rate: 46, games: 20 }),
      row({ name: 'c', win_rate: 46, games: 0, kda: 0 }),
      row({ name: 'd', win_rate: 54.9, games: 3 }),
    ] });
    const figs = (i) => cards(page, 'blue').nth(i).locator('.card-figs');
    const colour = (i) => figs(i).locator('.wr').evaluate((el) => el.style.color);
    assert.equal(await colour(0), 'var(--win-text)');
    assert.equal(await colour(1), 'var(--lose-text)');
    assert.equal(await colour(2), 'var(--text-strong)');
    assert.equal(await colour(3), 'var(--text-strong)');
    assert.equal(await figs(2).textContent(), '—(0)—');
    assert.equal(await figs(0).locator('.mmr-pill').innerText(), '分 1830');
    assert.equal(await figs(0).locator('.mmr-pill').getAttribute('title'), '预估托维隐藏分 (黄金 I)');
    assert.equal(await figs(1).locator('.mmr-pill').count(), 0);
    assert.equal(await page.locator('#team-blue .team-head .pill.amber').count(), 0, 'no team rating pill for 0');
  });

  test('ranks take their colours; no rank shows 无段位', async () => {
    const { page } = await openWith({ ...idle, blue_team: [
      row({ solo_rank: '大师 120点', flex_rank: '黄金 II' }), row({ solo_rank: '白银 I' }), row({}),
    ] });
    const spans = (i) => cards(page, 'blue').nth(i).locator('.card-rank span');
    assert.equal(await spans(0).nth(1).evaluate((el) => el.style.color), 'rgb(217, 119, 6)');
    assert.equal(await spans(0).nth(1).getAttribute('title'), '单双排段位');
    assert.equal(await spans(0).nth(2).innerText(), '灵:黄金 II');
    assert.equal(await spans(0).nth(2).evaluate((el) => el.style.color), 'rgb(202, 138, 4)');
    assert.equal(await spans(1).nth(1).evaluate((el) => el.getAttribute('style')), '');
    assert.equal(await spans(2).nth(1).innerText(), '无段位');
  });

  test('badges in order; the self frame wins over the party frame and the party badge stays', async () => {
    const { page } = await openWith({ ...idle, blue_team: [
      row({ is_self: true, party_label: '小队A', horse_tier: '上等马', horse_type: 's', is_last_teammate: true,
        streak_text: '3连胜', streak_type: 'win' }),
      row({ party_label: '小队B', horse_tier: '下等马', horse_type: 'x', streak_text: '?', streak_type: 'odd' }),
      row({}),
    ] });
    const first = cards(page, 'blue').nth(0);
    assert.equal(await first.getAttribute('class'), 'card self');
    assert.deepEqual(await first.locator('.badge').allInnerTexts(), ['自己', '上等马', '小队A', '上局队友', '3连胜']);
    assert.deepEqual(await first.locator('.badge').evaluateAll((els) => els.map((e) => e.className)),
      ['badge b-self', 'badge g-s', 'badge b-partyA', 'badge b-last', 'badge b-win']);
    const second = cards(page, 'blue').nth(1);
    assert.equal(await second.getAttribute('class'), 'card partyB');
    assert.deepEqual(await second.locator('.badge').evaluateAll((els) => els.map((e) => e.className)),
      ['badge g-b', 'badge b-partyB', 'badge b-lose']);
    assert.equal(await cards(page, 'blue').nth(2).locator('.badges').evaluate((el) => el.getBoundingClientRect().height >= 20), true);
  });

  test('recent champions are distinct, in order of first appearance, at most eight', async () => {
    const game = (champion_id, i) => ({ game_id: 100 + i, champion_id, champion_name: 'c' + champion_id, win: i % 2 === 0,
      kills: 1, deaths: 2, assists: 3, game_creation: 1778860291493 - i * 3600000 });
    const same = Array.from({ length: 10 }, (_, i) => game(7, i));
    const distinct = Array.from({ length: 10 }, (_, i) => game(i + 1, i));
    const withZero = [game(0, 0), game(5, 1), game(3, 2), game(5, 3)];
    const { page, requests } = await openWith({ ...idle, blue_team: [row({ matches: same }), row({ matches: distinct }),
      row({ matches: withZero })] });
    const icons = (i) => cards(page, 'blue').nth(i).locator('.recent-champs img');
    assert.equal(await icons(0).count(), 1);
    assert.equal(await icons(1).count(), 8);
    assert.deepEqual(await icons(1).evaluateAll((els) => els.map((e) => e.getAttribute('src'))),
      [1, 2, 3, 4, 5, 6, 7, 8].map((i) => `/api/icon/${i}.png`));
    assert.deepEqual(await icons(2).evaluateAll((els) => els.map((e) => e.getAttribute('src'))), ['/api/icon/5.png', '/api/icon/3.png']);
    assert.equal(await cards(page, 'blue').nth(0).locator('.game-row').count(), 10);
    assert.equal(await cards(page, 'blue').nth(0).locator('.game-row').first().locator('.gr-kda').innerText(), '1/2/3');
    assert.ok(requests.includes('/api/icon/0.png'), 'a missing champion asks for icon 0');
  });

  test('a recent champion whose icon fails disappears; a failed portrait keeps its place', async () => {
    const { page } = await openWith({ ...idle, blue_team: [row({ matches: [{ game_id: 5, champion_id: 9, win: true }] })] },
      { stubs: { '/api/icon/': { __status: 404 } } });
    const card = cards(page, 'blue').first();
    assert.equal(await card.locator('.recent-champs img').count(), 0);
    assert.equal(await card.locator('.portrait').evaluate((el) => el.style.visibility), 'hidden');
  });

  test('a player named like markup is shown as text and runs nothing', async () => {
    const evil = '<img src=x onerror=alert(1)>';
    let dialogs = 0;
    const { page } = await openWith({ ...idle, blue_team: [row({ name: evil, tag: '#"><b>', champion_name: '<i>x</i>',
      streak_text: '<script>alert(2)</script>', party_label: '"&' , matches: [{ game_id: 1, champion_id: 1,
        champion_name: '" onmouseover="alert(3)', win: true }] })] }, { beforeLoad: (p) => p.on('dialog', (d) => { dialogs++; d.dismiss(); }) });
    const card = cards(page, 'blue').first();
    assert.equal(await card.locator('.nm').innerText(), evil);
    assert.equal(await card.locator('.nm').getAttribute('title'), evil + '#"><b>');
    assert.equal(await card.locator('.gr-name').innerText(), '" onmouseover="alert(3)');
    assert.equal(await page.locator('img[src="x"]').count(), 0);
    assert.equal(await page.locator('.card b, .card i, .card script').count(), 0);
    await card.locator('.game-row').hover();
    await advance(page, 500);
    assert.equal(dialogs, 0);
  });
});

describe('layout', () => {
  for (const [width, columns] of [[1121, 5], [1120, 3], [741, 3], [740, 2]]) {
    test(`a ${width} px window lays the cards out in ${columns} columns`, async () => {
      const { page } = await openWith(null, { viewport: { width, height: 800 } });
      const count = await page.locator('#team-blue .cards').evaluate((el) => getComputedStyle(el).gridTemplateColumns.split(' ').length);
      assert.equal(count, columns);
    });
  }
});

describe('copying a team', () => {
  const clip = (page) => page.evaluate(() => navigator.clipboard.readText());

  test('the own team is the red one when a red player is the local player; hidden and new players have their forms', async () => {
    const match = { ...idle,
      blue_team: [row({ is_self: true, champion_name: '阿狸', horse_tier: '中等马', win_rate: 50, kda: 2.04 })],
      red_team: [
        row({ team: 'red', is_self: true, champion_name: '盖伦', party_label: '小队A', horse_tier: '上等马', win_rate: 62.4, kda: 3.46 }),
        row({ team: 'red', champion_name: '安妮', games: 0, win_rate: 0, kda: 0 }),
        row({ team: 'red', champion_name: '提莫', games: 3, win_rate: 66.7, kda: 1.25 }),
      ] };
    const { page } = await openWith(match);
    await page.locator('#btn-copy-ally').click();
    assert.equal(await clip(page), '【我方】\n盖伦[小队A]: 上等马 62%/3.5\n安妮: 隐藏 -/-\n提莫: 新号 67%/1.3');
    assert.equal(await page.locator('#btn-copy-ally').innerText(), '已复制 ✓');
    await advance(page, 1500);
    assert.equal(await page.locator('#btn-copy-ally').innerText(), '复制我方');
    await page.locator('#btn-copy-enemy').click();
    assert.equal(await clip(page), '【敌方】\n阿狸: 中等马 50%/2.0');
  });

  test('an empty team reads 暂无数据 for 1.2 s; a second click starts a new period', async () => {
    const { page } = await openWith({ ...idle, blue_team: [row({})] });
    const btn = page.locator('#btn-copy-enemy');
    await btn.click();
    assert.equal(await btn.innerText(), '暂无数据');
    await advance(page, 1000);
    await btn.click();
    await advance(page, 1000);
    assert.equal(await btn.innerText(), '暂无数据');
    await advance(page, 250);
    assert.equal(await btn.innerText(), '复制敌方');
  });

  test('refreshing asks the worker for a new report', async () => {
    const { page } = await openWith(null);
    await page.locator('#btn-refresh').click();
    await settle(page);
    assert.equal(await panel.refreshRequested(), true);
  });
});

describe('picked augments', () => {
  const odd = 'a"b&c<d> #1';
  test('a name with quotes and & is sent encoded and the list is polled at once', async () => {
    const { page, requests } = await openWith(null);
    await page.locator('#aug-pick-input').fill('  ' + odd + ' ');
    await page.locator('#aug-pick-input').press('Enter');
    const commands = await waitCommands(panel, (c) => c.some((x) => x.startsWith('AddPickedAugment')));
    assert.ok(commands.includes('AddPickedAugment:' + odd), commands.join(' | '));
    assert.ok(requests.includes('/api/picked_augment?op=add&name=' + encodeURIComponent(odd)));
    assert.equal(await page.locator('#aug-pick-input').inputValue(), '');
    await panel.setStatus({ ...baseStatus, picked_augments: ['疾风骤雨', odd] });
    await settle(page);
    await advance(page, 900);
    assert.deepEqual(await page.locator('.aug-pill').evaluateAll((els) => els.map((e) => e.firstChild.textContent)), ['疾风骤雨', odd]);
  });

  test('removing sends that very name, by its place in the list', async () => {
    await panel.setStatus({ ...baseStatus, picked_augments: ['疾风骤雨', odd] });
    const { page } = await openWith(null);
    assert.match(await page.locator('.aug-bar b').innerText(), /本局已选沃林（黑暗之女 · 联动 Tab 出装）/);
    await page.locator('.aug-pill').nth(1).locator('button').click();
    const commands = await waitCommands(panel, (c) => c.some((x) => x.startsWith('RemovePickedAugment')));
    assert.ok(commands.includes('RemovePickedAugment:' + odd), commands.join(' | '));
  });

  test('no picks shows the hint; no current champion hides the bar; typing stops redraws', async () => {
    await panel.setStatus({ ...baseStatus, picked_augments: [] });
    const { page } = await openWith(null);
    assert.equal(await page.locator('.aug-bar .muted').innerText(), '选卡后自动记录，也可手动添加');
    await page.locator('#aug-pick-input').fill('半句');
    await panel.setStatus({ ...baseStatus, picked_augments: [], status_text: '变了' });
    await advance(page, 900);
    assert.equal(await page.locator('#aug-pick-input').inputValue(), '半句');
    assert.equal(await page.locator('#tb-status').innerText(), '变了');
    await page.locator('#aug-pick-input').blur();
    await panel.setStatus({ ...baseStatus, current_champion: '' });
    await advance(page, 900);
    assert.equal(await page.locator('.aug-bar').count(), 0);
  });
});
