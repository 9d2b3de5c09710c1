// Writes the screenshots in docs/ of the pages with fixture data: the match
// report of the captured queue-2400 game (light and dark, in the window as it
// opens and at its smallest), the report while the game's players are being
// fetched, the game detail at both sizes, the HUD over a game-like
// background with and without a guide, and each other view. Run with the same environment
// as the page tests (VORLINK_PAGE_SERVER, VORLINK_SOURCE_DIR).

import { readFile } from 'node:fs/promises';
import path from 'node:path';

import { captureDir, dataStubs, launchBrowser, openPanelPage, readJson, settle, startPanel } from './harness.mjs';

const docs = path.join(process.env.VORLINK_SOURCE_DIR, 'docs');
const panel = await startPanel();
const browser = await launchBrowser();
const status = await readJson('status.json');
const real = await panel.realMatch();

// The captured game as the post-game detail would show it.
const game = JSON.parse(await readFile(path.join(captureDir, 'lcu', 'game-q_2400.json'), 'utf8'));
function detailOf() {
  const rows = game.participants.map((p, i) => {
    const who = game.participantIdentities[i].player, s = p.stats;
    return { team: p.teamId, name: who.gameName, tag: '#' + who.tagLine, champion_id: p.championId, champion_name: '#' + p.championId,
      mvp_tag: '', spells: [{ id: p.spell1Id, name: '召唤师技能', cooldown: 0, desc: '' }, { id: p.spell2Id, name: '召唤师技能', cooldown: 0, desc: '' }],
      items: [s.item0, s.item1, s.item2, s.item3, s.item4, s.item5].map((id) => ({ id, name: '#' + id, price: 0, desc: '' })),
      augments: [s.playerAugment1, s.playerAugment2, s.playerAugment3, s.playerAugment4, s.playerAugment5, s.playerAugment6]
        .filter((id) => id > 0).map((id, k) => ({ id, name: '#' + id, tier: ['prismatic', 'gold', 'silver'][k % 3], desc: '' })),
      kills: s.kills, deaths: s.deaths, assists: s.assists, gold: s.goldEarned, damage: s.totalDamageDealtToChampions, win: s.win };
  });
  const teams = [100, 200].map((id) => {
    const players = rows.filter((r) => r.team === id);
    const damage = players.reduce((a, p) => a + p.damage, 0);
    players.forEach((p) => { p.damage_share = (100 * p.damage) / damage; p.damage_conversion = (100 * p.damage) / p.gold;
      p.score = (p.kills + p.assists) / Math.max(1, p.deaths) * 2 + p.damage_share / 10; });
    const t = game.teams.find((x) => x.teamId === id);
    return { win: t.win === 'Win', total_kills: players.reduce((a, p) => a + p.kills, 0), total_deaths: players.reduce((a, p) => a + p.deaths, 0),
      total_assists: players.reduce((a, p) => a + p.assists, 0), total_gold: players.reduce((a, p) => a + p.gold, 0), towers: t.towerKills, players };
  });
  teams.forEach((t) => { const best = t.players.reduce((a, p) => (p.score > a.score ? p : a)); best.mvp_tag = t.win ? 'MVP' : 'SVP'; });
  return { ok: true, game: { game_id: game.gameId, queue_id: game.queueId, game_creation: game.gameCreation, game_duration: game.gameDuration, teams } };
}
const self = real.blue_team.concat(real.red_team).find((p) => p.is_self);
const stubs = { ...dataStubs(panel), '/api/game?id=': detailOf(), '/api/lookup?name=': { ok: true, player: { ...self, est_mmr: 2210, est_tier: '钻石 IV',
  mmr_note: '近 20 场沃维对局估算' } }, '/api/diagnostics': '' };

const small = { width: 900, height: 600 };
async function shot(name, setup, options = {}) {
  const { page, context } = await openPanelPage(browser, panel, '/', { clock: false, stubs, viewport: options.viewport,
    storage: { vor_borderless_ack: '1', ...(options.storage || {}) } });
  await settle(page);
  if (setup) await setup(page);
  await settle(page);
  await page.waitForTimeout(300);
  await page.screenshot({ path: path.join(docs, name) });
  await context.close();
}

await panel.setStatus(status);
await panel.setMatch(real);
const rated = { ...real, match_mmr: 1724, match_tier: '钻石 III', self_mmr: 1810, self_tier: '钻石 II', self_mmr_confidence: 86,
  self_mmr_samples: 37, self_mmr_delta: 12 };
await panel.setMatch(rated);
await shot('panel-report-light.png');
await shot('panel-report-dark.png', null, { storage: { vor_theme: 'dark' } });
await shot('panel-report-900-light.png', null, { viewport: small });
await shot('panel-report-900-dark.png', null, { viewport: small, storage: { vor_theme: 'dark' } });
const openDetail = (p) => p.locator('.card.self .game-row').first().click();
await shot('panel-game-detail.png', openDetail, { storage: { vor_theme: 'dark' } });
await shot('panel-game-detail-900.png', openDetail, { viewport: small });
// The game starts: the own team as fetched in champion select stays while
// the other five are fetched.
await panel.setMatch({ ...rated, phase: 'ChampSelect', red_team: [] });
await panel.setStatus({ ...status, status_text: '待机中', current_champion: '' });
await shot('panel-loading.png', async (p) => {
  await panel.setMatch(await panel.preliminaryMatch());
  await p.waitForSelector('#team-red .card.pending');
}, { storage: { vor_theme: 'dark' } });
await shot('panel-loading-900-light.png', async (p) => {
  await panel.setMatch({ ...rated, phase: 'ChampSelect', red_team: [] });
  await p.waitForFunction(() => !document.querySelector('.card.pending'));
  await panel.setMatch(await panel.preliminaryMatch());
  await p.waitForSelector('#team-red .card.pending');
}, { viewport: small });
await panel.setMatch(rated);
await panel.setStatus(status);
await shot('panel-search.png', async (p) => { await p.locator('.nav-item[data-arg="lookup"]').click(); await p.getByRole('button', { name: '查我自己' }).click(); });
await shot('panel-heroes.png', async (p) => { await p.locator('.nav-item[data-arg="heroes"]').click(); await p.waitForSelector('.hd-name'); });
await panel.setStatus({ ...status, status_text: '选人阶段', bench_champions: [{ id: 1, name: '黑暗之女', win_rate: 53.5, owned: true },
  { id: 11, name: '无极剑圣', win_rate: 51.81, owned: true }, { id: 8, name: '猩红收割者', win_rate: 49.69, owned: false }] });
await shot('panel-assistant.png', (p) => p.locator('.nav-item[data-arg="helper"]').click(), { storage: { vor_theme: 'dark' } });
await panel.setStatus({ ...status, update_available: true, latest_version: '1.0.2', update_notes: '修复若干问题，提升识别速度',
  update_message: '发现新版本 v1.0.2，可一键在线升级' });
await shot('panel-data.png', (p) => p.locator('.nav-item[data-arg="data"]').click());
await panel.setStatus(status);
await shot('panel-about.png', (p) => p.locator('.nav-item[data-arg="about"]').click());

// The HUD over a game-like picture, framed the way the HUD window sits over the game.
{
  const { page, context } = await openPanelPage(browser, panel, '/__hud_shot', { clock: false, viewport: { width: 900, height: 700 },
    stubs: { '/__hud_shot': { __html: `<!DOCTYPE html><html><body style="margin:0;height:100vh;background:
      radial-gradient(circle at 30% 40%, rgba(84,140,70,0.9), transparent 45%), radial-gradient(circle at 75% 70%, rgba(60,90,140,0.85), transparent 40%),
      linear-gradient(135deg, #3b4a2f, #26331f 40%, #4a3b2a 70%, #1d2533)"><iframe src="/hud" style="position:absolute;left:360px;top:20px;width:492px;height:660px;border:0;background:transparent" allowtransparency="true"></iframe></body></html>` } } });
  await page.waitForTimeout(1500);
  await page.screenshot({ path: path.join(docs, 'hud-over-game.png') });
  await context.close();
}
// No guide for the champion played: one line.
{
  await panel.setHud(null);
  await panel.setStatus({ ...status, current_champion: '新英雄' });
  const { page, context } = await openPanelPage(browser, panel, '/hud', { clock: false, viewport: { width: 492, height: 90 } });
  await page.waitForSelector('.none-line');
  await page.evaluate(() => { document.documentElement.style.setProperty('background', '#2a3324', 'important'); });
  await page.screenshot({ path: path.join(docs, 'hud-no-guide.png') });
  await context.close();
}
await browser.close();
panel.stop();
console.log('screenshots written to', docs);
