// The about view's feedback form: the direct send (intercepted, never sent),
// its rules and its fall-back to the clipboard, and the diagnostics text.

import assert from 'node:assert/strict';
import { beforeEach, describe, test } from 'node:test';

import { advance, openPanelPage, readJson, settle, usePanelAndBrowser, waitFor } from './harness.mjs';

let panel, browser, baseStatus;
usePanelAndBrowser(async (started) => {
  ({ panel, browser } = started);
  baseStatus = await readJson('status.json');
});
beforeEach(async () => { await panel.setStatus(baseStatus); });

const diagnostics = '=== 沃林托维助手 诊断报告（已自动脱敏） ===\n软件版本: v1.0.1\n屏幕物理分辨率: 2560x1440\n最近崩溃记录: 无崩溃记录\n';

async function openAbout(form, options = {}) {
  const posts = [];
  const opened = await openPanelPage(browser, panel, '/', { permissions: ['clipboard-read', 'clipboard-write'],
    viewport: { width: 1200, height: 760 }, deviceScaleFactor: 1.5, ...options,
    stubs: { '/api/diagnostics': diagnostics, ...(options.stubs || {}) },
    outside: async (route) => {
      const req = route.request();
      if (req.method() !== 'POST') return route.abort('blockedbyclient');
      posts.push({ url: req.url(), headers: req.headers(), body: JSON.parse(req.postData()) });
      const answer = typeof form === 'function' ? form() : form;
      if (answer.__abort) return route.abort('failed');
      return route.fulfill({ status: answer.status || 200, contentType: 'application/json',
        headers: { 'access-control-allow-origin': '*', 'access-control-allow-headers': '*' }, body: JSON.stringify(answer.body) });
    } });
  await settle(opened.page);
  await opened.page.locator('.nav-item[data-arg="about"]').click();
  return { ...opened, posts };
}
const send = (page) => page.locator('#ab-send');

describe('direct send', () => {
  test('a bug report: body keys, subject, default sender and the diagnostics with DPI and window size', async () => {
    const { page, posts } = await openAbout({ body: { success: true } });
    await send(page).click();
    await waitFor(page, () => document.getElementById('ab-send').textContent === '✅ 发送成功！作者邮箱已收到');
    assert.equal(posts.length, 1);
    const { url, headers, body } = posts[0];
    assert.equal(url, process.env.VORLINK_FEEDBACK_SUBMIT_URL);
    assert.equal(headers['content-type'], 'application/json');
    assert.equal(headers.accept, 'application/json');
    assert.deepEqual(Object.keys(body), ['access_key', 'subject', 'from_name', 'message']);
    assert.equal(body.access_key, process.env.VORLINK_FEEDBACK_ACCESS_KEY);
    assert.equal(body.subject, '[沃林托维助手 v1.0.1] Bug反馈');
    assert.equal(body.from_name, '沃林托维助手用户');
    assert.equal(body.message, '【Bug反馈】\n（用户未填写文字，请查看下方自动诊断报告）\n\n' +
      diagnostics.replace('2560x1440\n', '2560x1440 | DPI缩放: 150% | 窗口尺寸: 1200x760\n'));
    assert.doesNotMatch(body.message, /用户联系方式/);
    assert.doesNotMatch(body.message, /前端页面报错/);
  });

  test('a second send within 15 s is refused; a feature needs text; the contact goes along', async () => {
    const { page, posts } = await openAbout({ body: { success: true } });
    await page.locator('.ab-type[data-arg="feature"]').click();
    await send(page).click();
    assert.equal(await send(page).innerText(), '请先填写你想建议的功能内容');
    assert.equal(posts.length, 0);
    await page.locator('#ab-fb-text').fill('  加个功能  ');
    await page.locator('#ab-fb-contact').fill('qq 123');
    await advance(page, 1900);
    await send(page).click();
    await waitFor(page, () => document.getElementById('ab-send').textContent === '✅ 发送成功！作者邮箱已收到');
    assert.equal(posts[0].body.subject, '[沃林托维助手 v1.0.1] 功能建议');
    assert.equal(posts[0].body.from_name, 'qq 123');
    assert.equal(posts[0].body.message, '【功能建议】\n加个功能\n\n用户联系方式: qq 123\n\n软件版本: v1.0.1 | 数据版本: v15.24\n');
    assert.equal(await page.locator('#ab-fb-text').inputValue(), '');
    assert.equal(await page.locator('#ab-fb-contact').inputValue(), 'qq 123');
    await advance(page, 3300);
    await page.locator('#ab-fb-text').fill('再来');
    await send(page).click();
    assert.equal(await send(page).innerText(), '刚刚已发送过，请 15 秒后再试');
    assert.equal(posts.length, 1);
  });

  test('a failed send puts the bundle on the clipboard and allows a retry at once', async () => {
    let answer = { status: 500, body: {} };
    const { page, posts } = await openAbout(() => answer);
    await page.locator('#ab-fb-text').fill('崩了');
    await send(page).click();
    await waitFor(page, () => document.getElementById('ab-send').textContent === '直发失败，已自动复制内容可发 QQ 邮箱');
    await settle(page);
    const clip = await page.evaluate(() => navigator.clipboard.readText());
    assert.ok(clip.startsWith('【Bug反馈】\n崩了\n=== 沃林托维助手 诊断报告'), clip);
    await advance(page, 3300);
    answer = { body: { success: false } };
    await send(page).click();
    await waitFor(page, () => document.getElementById('ab-send').textContent === '直发失败，已自动复制内容可发 QQ 邮箱');
    assert.equal(posts.length, 2);
  });

  test('the error section follows recorded script errors only', async () => {
    const { page } = await openAbout({ body: {} });
    await page.addScriptTag({ content: 'Promise.reject(new Error("坏了"));' });
    await waitFor(page, () => window.__uiErrors.length === 1);
    await page.locator('#ab-copy').click();
    await waitFor(page, () => document.getElementById('ab-copy').textContent.startsWith('✓ 已复制'));
    const clip = await page.evaluate(() => navigator.clipboard.readText());
    assert.ok(clip.endsWith('\n--- 前端页面报错 (1 条) ---\n[Promise异常] 坏了\n'), clip);
  });
});

describe('the diagnostics report', () => {
  test('names the recogniser that reads the cards on this machine', async () => {
    const { page } = await openPanelPage(browser, panel, '/', { permissions: ['clipboard-read', 'clipboard-write'] });
    await settle(page);
    await page.locator('.nav-item[data-arg="about"]').click();
    await page.locator('#ab-copy').click();
    await waitFor(page, () => document.getElementById('ab-copy').textContent.startsWith('✓ 已复制'));
    const report = await page.evaluate(() => navigator.clipboard.readText());
    assert.match(report, /\nTesseract OCR 状态: 正常就绪 \(chi_sim\)\n/);
    assert.doesNotMatch(report, /Windows OCR/);
  });
});

describe('the form', () => {
  test('switching the type keeps the message and the contact; the chips show the status', async () => {
    const { page } = await openAbout({ body: {} });
    await page.locator('#ab-fb-text').fill('草稿');
    await page.locator('#ab-fb-contact').fill('联系');
    await page.locator('.ab-type[data-arg="feature"]').click();
    assert.equal(await page.locator('#ab-fb-text').inputValue(), '草稿');
    assert.equal(await page.locator('#ab-fb-contact').inputValue(), '联系');
    assert.equal(await page.locator('#ab-copy').innerText(), '📋 复制建议');
    assert.deepEqual(await page.locator('.ab-chip').allInnerTexts(),
      ['软件 v1.0.1', '数据 v15.24', '分辨率 2560x1440 (150%)', 'OCR 正常', '客户端 LCU已连接 (端口 51423)']);
  });

  test('the mailbox shown and copied is the build setting', async () => {
    const { page } = await openAbout({ body: {} });
    const mailbox = process.env.VORLINK_FEEDBACK_MAILBOX;
    assert.ok(mailbox);
    assert.equal(await page.locator('.ab-mail b').innerText(), mailbox);
    await page.locator('#ab-copy-mail').click();
    await waitFor(page, () => document.getElementById('ab-copy-mail').textContent === '已复制邮箱 ✓');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), mailbox);
  });

  test('a feature copy without text gives the placeholder bundle', async () => {
    const { page } = await openAbout({ body: {} });
    await page.locator('.ab-type[data-arg="feature"]').click();
    await page.locator('#ab-copy').click();
    await waitFor(page, () => document.getElementById('ab-copy').textContent.startsWith('✓ 已复制'));
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), '【功能建议】\n（请在此填写你想增加的功能或优化建议）');
    await advance(page, 2400);
    assert.equal(await page.locator('#ab-copy').innerText(), '📋 复制建议');
  });
});
