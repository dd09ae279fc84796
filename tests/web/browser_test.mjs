// The browser build end to end: serves build/wasm/web on a loopback port, opens it in
// Debian's chromium (headless, WebGL 2 on SwiftShader) through playwright-core, and
// checks what a person sees, from screenshot pixels:
//   - both windows on the page, the panel against the main window's right edge;
//   - mesh 5 after a click on the main window and the key, mesh 1 back after "1";
//   - the view turned by a left drag and moved by the wheel, and Home putting it back;
//   - a dropped PLY file drawn, and a refused one's message box;
//   - a diffuse red from the panel's radio and trackbars making the lit mesh red;
//   - the light marker moving once the speed is set;
//   - a pixel shader rebuilt from the page's text area changing the picture, and a
//     broken one showing the program's message box.
// Usage: node browser_test.mjs <web folder> <artifacts folder>
// Prints the figures it measures (time to the first frame, frames per second).
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { chromium } from 'playwright-core';

const [webDir, artifacts] = process.argv.slice(2);
if (!webDir || !artifacts) {
  console.error('usage: node browser_test.mjs <web folder> <artifacts folder>');
  process.exit(2);
}
fs.mkdirSync(artifacts, { recursive: true });

// ---- A loopback server for the page ----
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream' };
const server = http.createServer((req, res) => {
  const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  const file = path.join(webDir, name === '/' ? 'index.html' : name);
  if (!file.startsWith(path.resolve(webDir)) || !fs.existsSync(file)) {
    res.writeHead(404).end();
    return;
  }
  res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
  fs.createReadStream(file).pipe(res);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const url = `http://127.0.0.1:${server.address().port}/`;

// ---- PNG screenshots to pixels (8-bit RGB or RGBA, not interlaced) ----
function decodePng(buffer) {
  let offset = 8, width = 0, height = 0, channels = 0;
  const data = [];
  while (offset < buffer.length) {
    const length = buffer.readUInt32BE(offset);
    const type = buffer.toString('ascii', offset + 4, offset + 8);
    const body = buffer.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error('unexpected PNG format');
      channels = { 2: 3, 6: 4 }[body[9]];
    } else if (type === 'IDAT') {
      data.push(body);
    }
    offset += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(width * height * 3);
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? line[i - channels] : 0, b = previous[i], c = i >= channels ? previous[i - channels] : 0;
      let add = 0;
      if (filter === 1) add = a;
      else if (filter === 2) add = b;
      else if (filter === 3) add = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        add = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = (line[i] + add) & 0xff;
    }
    for (let x = 0; x < width; ++x)
      line.copy(pixels, (y * width + x) * 3, x * channels, x * channels + 3);
    previous = line;
  }
  return { width, height, at: (x, y) => [...pixels.subarray((y * width + x) * 3, (y * width + x) * 3 + 3)] };
}

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures++;
}

// Pixels of an element's box, saved for a look when `name` is given.
async function shot(page, selector, name) {
  const png = await page.locator(selector).screenshot();
  if (name) fs.writeFileSync(path.join(artifacts, `${name}.png`), png);
  return decodePng(png);
}

function count(image, test) {
  let n = 0;
  for (let y = 0; y < image.height; ++y) for (let x = 0; x < image.width; ++x) if (test(...image.at(x, y))) ++n;
  return n;
}

function differing(a, b) {
  let n = 0;
  for (let y = 0; y < Math.min(a.height, b.height); ++y)
    for (let x = 0; x < Math.min(a.width, b.width); ++x) {
      const p = a.at(x, y), q = b.at(x, y);
      if (Math.abs(p[0] - q[0]) + Math.abs(p[1] - q[1]) + Math.abs(p[2] - q[2]) > 48) ++n;
    }
  return n;
}

async function until(what, test, seconds = 30) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const value = await test();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

const settle = (ms = 400) => new Promise((r) => setTimeout(r, ms));

const log = [];
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  args: ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-sandbox'],
});
try {
  const page = await browser.newPage({ viewport: { width: 1200, height: 1000 } });
  page.on('console', (m) => log.push(m.text()));
  page.on('pageerror', (e) => log.push(`page error: ${e.message}`));
  // Each Present of the device ends in one blit to the canvas: counted for the fps.
  await page.addInitScript(() => {
    window.glintworkPresents = 0;
    const blit = WebGL2RenderingContext.prototype.blitFramebuffer;
    WebGL2RenderingContext.prototype.blitFramebuffer = function (...args) {
      window.glintworkPresents++;
      return blit.apply(this, args);
    };
  });

  const started = Date.now();
  await page.goto(url);
  const main = '.gw-window:has(#canvas)';
  const panel = '.gw-window:has(canvas[id^="gw-canvas-"])';
  await until('both windows', async () => (await page.locator('.gw-window:visible').count()) === 2, 60);
  // The first frame: the white background the scene is cleared to.
  await until('the first frame', async () => {
    const image = await shot(page, '#canvas');
    return count(image, (r, g, b) => r > 240 && g > 240 && b > 240) > (image.width * image.height) / 4;
  }, 60);
  console.log(`figure: page load to first frame ${Date.now() - started} ms`);

  const statusLine = await page.locator('#glintwork-status').textContent();
  check(statusLine === 'Running', `the page says the program runs ("${statusLine}")`);

  // ---- Both windows, placed as on the desktop ----
  const m = await page.locator(main).boundingBox();
  const p = await page.locator(panel).boundingBox();
  check(m.width === 640 && m.height === 480, `main window 640 x 480 (${m.width} x ${m.height})`);
  check(p.width === 325 && p.height === 480, `panel 325 x 480 (${p.width} x ${p.height})`);
  check(p.x === m.x + m.width && p.y === m.y, `panel against the main window's right edge (${p.x},${p.y} for ${m.x + m.width},${m.y})`);
  const panelImage = await shot(page, '#glintwork-desktop', 'page-start');
  const face = panelImage.at(Math.round(p.x + p.width - 8), Math.round(p.y + p.height - 8));
  check(face.every((v, i) => Math.abs(v - [245, 245, 245][i]) <= 3), `the panel is painted (face colour ${face})`);
  const start = await shot(page, '#canvas', 'main-start');
  const dark = (r, g, b) => r < 60 && g < 60 && b < 60;
  check(count(start, dark) > 2000, 'the unlit mesh stands black on white');

  // ---- Mesh 5 after a click and the key; mesh 1 again after "1" ----
  const canvasBox = await page.locator('#canvas').boundingBox();
  await page.mouse.click(canvasBox.x + 5, canvasBox.y + 5);
  await page.keyboard.press('5');
  await settle();
  const five = await shot(page, '#canvas', 'main-mesh5');
  check(differing(start, five) > 2000, `key 5 shows another mesh (${differing(start, five)} pixels changed)`);
  await page.keyboard.press('1');
  await settle();
  const one = await shot(page, '#canvas');
  check(differing(start, one) < 200, `key 1 brings the first mesh back (${differing(start, one)} pixels differ)`);

  // ---- The view: a left drag turns it, the wheel moves the camera, Home puts both back ----
  const centre = [canvasBox.x + canvasBox.width / 2, canvasBox.y + canvasBox.height / 2];
  await page.mouse.move(...centre);
  await page.mouse.down();
  await page.mouse.move(centre[0] + 120, centre[1] + 40, { steps: 8 });
  await page.mouse.up();
  await settle();
  const turned = await shot(page, '#canvas', 'main-turned');
  check(differing(start, turned) > 1000, `a left drag turns the view (${differing(start, turned)} pixels changed)`);
  await page.keyboard.press('Home');
  await settle();
  const home = await shot(page, '#canvas');
  check(differing(start, home) < 200, `Home brings the first view back (${differing(start, home)} pixels differ)`);
  await page.mouse.move(...centre);
  await page.mouse.wheel(0, -360);
  await settle();
  const closer = await shot(page, '#canvas', 'main-wheel');
  check(count(closer, dark) > count(start, dark) * 1.2,
    `the wheel brings the camera closer (${count(start, dark)} -> ${count(closer, dark)} mesh pixels)`);
  await page.keyboard.press('Home');
  await settle();
  const homeAgain = await shot(page, '#canvas');
  check(differing(start, homeAgain) < 200, `Home undoes the wheel (${differing(start, homeAgain)} pixels differ)`);

  // ---- A PLY file dropped on the main window ----
  const caption = page.locator(`${main} .gw-caption`);
  const drop = async (name, text) => {
    const transfer = await page.evaluateHandle(([n, t]) => {
      const d = new DataTransfer();
      d.items.add(new File([t], n));
      return d;
    }, [name, text]);
    await page.dispatchEvent('#canvas', 'drop', { dataTransfer: transfer });
  };
  const plyHeader = (faces) => 'ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\n' +
    `property float z\nelement face ${faces}\nproperty list uchar int vertex_indices\nend_header\n` +
    '0 0 0\n1 0 0\n0 1 0\n0 0 1\n';
  await drop('tetrahedron.ply', plyHeader(4) + '3 0 2 1\n3 0 1 3\n3 0 3 2\n3 1 2 3\n');
  await until('the dropped mesh\'s name in the caption', async () => /tetrahedron\.ply/.test(await caption.textContent()), 20)
    .catch(() => false);
  const title = await caption.textContent();
  check(/tetrahedron\.ply/.test(title), `a dropped PLY file opens ("${title}")`);
  await settle();
  const dropped = await shot(page, '#canvas', 'main-dropped');
  check(differing(start, dropped) > 1000, `the dropped mesh is drawn (${differing(start, dropped)} pixels changed)`);
  await drop('broken.ply', plyHeader(1) + '3 0 1 7\n');
  const boxShown = await until('the refusal box', async () => (await page.locator('.gw-window:visible').count()) === 3, 20)
    .catch(() => false);
  check(boxShown, 'a dropped file the import refuses shows the message box');
  await shot(page, '#glintwork-desktop', 'page-drop-refused');
  const boxText = boxShown ? await page.locator('.gw-window:visible').nth(2).textContent() : '';
  await page.keyboard.press('Enter');
  const boxGone = await until('the box to close', async () => (await page.locator('.gw-window:visible').count()) === 2, 20)
    .catch(() => false);
  check(boxGone, `Enter closes the box (its caption "${boxText}")`);
  await page.mouse.click(canvasBox.x + 5, canvasBox.y + 5);
  await page.keyboard.press('1');
  await settle();
  const backToOne = await shot(page, '#canvas');
  check(differing(start, backToOne) < 200, `key 1 after the drops shows the first mesh (${differing(start, backToOne)} pixels differ)`);

  // ---- F12 downloads the picture ----
  const [download] = await Promise.all([page.waitForEvent('download', { timeout: 15000 }), page.keyboard.press('F12')]);
  const saved = fs.readFileSync(await download.path());
  const picture = decodePng(saved);
  check(/^glintwork-\d{4}\.png$/.test(download.suggestedFilename()) && picture.width === 640 && picture.height === 480,
    `F12 downloads the picture (${download.suggestedFilename()}, ${picture.width} x ${picture.height})`);
  const white = (r, g, b) => r > 240 && g > 240 && b > 240;
  check(count(picture, dark) > 2000 && count(picture, white) > 640 * 480 / 4,
    'the downloaded picture shows the black mesh on the white background');

  // ---- A diffuse red from the panel ----
  const client = await page.locator(`${panel} canvas`).boundingBox();
  const du = (x, y) => [client.x + (x * 6) / 4, client.y + (y * 13) / 8];
  const drag = async (from, to) => {
    await page.mouse.move(...du(...from));
    await page.mouse.down();
    await page.mouse.move(...du(...to), { steps: 5 });
    await page.mouse.up();
  };
  await page.mouse.click(...du(80, 111));  // Diffuse
  await drag([62, 150], [174, 150]);  // Red to the right end
  await drag([62, 129], [174, 129]);  // Intensity to the right end
  await settle();
  await shot(page, '#glintwork-desktop', 'page-red');
  const red = await shot(page, '#canvas', 'main-red');
  const reddish = count(red, (r, g, b) => r > 120 && g < 60 && b < 60);
  check(reddish > 2000, `a diffuse red lights the mesh red (${reddish} red pixels)`);

  // ---- The marker moves once the speed is set ----
  await drag([110, 38], [125, 38]);
  await settle(300);
  const before = await shot(page, '#canvas', 'main-moving-1');
  await settle(700);
  const after = await shot(page, '#canvas', 'main-moving-2');
  check(differing(before, after) > 30, `the light and its marker move (${differing(before, after)} pixels changed)`);

  // ---- Frames per second on SwiftShader ----
  const presents0 = await page.evaluate(() => window.glintworkPresents);
  await settle(5000);
  const presents1 = await page.evaluate(() => window.glintworkPresents);
  console.log(`figure: ${((presents1 - presents0) / 5).toFixed(1)} frames per second (SwiftShader)`);

  // ---- A shader rebuilt from the text area ----
  await drag([125, 38], [105, 38]);  // stop the light: the speed's left end
  await page.locator('#glintwork-psh').fill(
    (await page.locator('#glintwork-psh').inputValue()).replace('return float4(colour.rgb, 1.0);', 'return float4(0.0, 1.0, 0.0, 1.0);'));
  await page.locator('#glintwork-rebuild').click();
  await settle(1500);
  const green = await shot(page, '#canvas', 'main-rebuilt');
  const greenish = count(green, (r, g, b) => g > 200 && r < 60 && b < 60);
  check(greenish > 2000, `the rebuilt pixel shader paints the mesh green (${greenish} green pixels)`);

  await page.locator('#glintwork-psh').fill('float4 Main() : COLOR { return oops; }');
  await page.locator('#glintwork-rebuild').click();
  await until('the message box', async () => (await page.locator('.gw-window:visible').count()) === 3, 20).catch(() => false);
  const windows = await page.locator('.gw-window:visible').count();
  check(windows === 3, `a broken shader shows the message box (${windows} windows)`);
  await shot(page, '#glintwork-desktop', 'page-box');

} finally {
  fs.writeFileSync(path.join(artifacts, 'console.log'), log.join('\n') + '\n');
  await browser.close();
  server.close();
}
console.log(failures ? `${failures} check(s) failed` : 'all checks passed');
process.exit(failures ? 1 : 0);
