// Writes the brand images under public/ (run with `npm run brand`): the SVGs and the asset list
// from artwork.ts, and the PNGs rendered from those SVGs in headless Chromium.
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { launchChromium } from "../build/chromium";
import {
  appIconSvg,
  artboardSvg,
  brandFiles,
  manifest,
  pngSize,
  tightSvg,
  type Lockup,
  type Scheme,
  type Variant,
} from "./artwork";

const publicDir = fileURLToPath(new URL("../public/", import.meta.url));
const assetsDir = join(publicDir, "brand", "assets");

function write(path: string, content: string | Buffer) {
  mkdirSync(dirname(path), { recursive: true });
  writeFileSync(path, content);
}

const renders: Array<{ svg: string; png: string; width: number; height: number }> = [];
for (const { lockup, name } of brandFiles()) {
  const [scheme, variant] = name.replace(/(-tight)?\.(svg|png)$/, "").split("-") as [
    Scheme,
    Variant,
  ];
  const path = join(assetsDir, lockup, name);
  if (name.endsWith("-tight.svg")) write(path, tightSvg(lockup as Lockup, scheme, variant));
  else if (name.endsWith(".svg")) write(path, artboardSvg(lockup as Lockup, scheme, variant));
  else renders.push({ svg: path.replace(/\.png$/, ".svg"), png: path, ...pngSize(scheme) });
}
write(join(assetsDir, "manifest.json"), `${JSON.stringify(manifest(), null, 2)}\n`);
const iconSvg = join(publicDir, "..", "brand", "logo.svg");
write(iconSvg, appIconSvg());
renders.push({ svg: iconSvg, png: join(publicDir, "logo.png"), width: 1024, height: 1024 });

const chromium = await launchChromium();
try {
  const page = await chromium.context.newPage();
  for (const { svg, png, width, height } of renders) {
    await page.setViewportSize({ width, height });
    const source = `data:image/svg+xml;base64,${readFileSync(svg).toString("base64")}`;
    await page.setContent(
      `<body style="margin:0;background:transparent">` +
        `<img src="${source}" style="display:block;width:${width}px;height:${height}px"></body>`,
    );
    await page.locator("img").evaluate((img: HTMLImageElement) => img.decode());
    write(png, await page.screenshot({ omitBackground: true }));
  }
} finally {
  await chromium.close();
}
console.log(`wrote ${brandFiles().length} brand images, the asset list and the app icon`);
