// The browsers the page's tests and its speed script drive, headless,
// through puppeteer-core: Chromium over the DevTools protocol, Firefox ESR
// over WebDriver BiDi. Both from Debian, run as they are installed:
// Chromium without its sandbox (the tests may run as root), without the
// background connections a closed network refuses, and with its shared
// memory on disk where /dev/shm is small; Firefox with the colour scheme
// asked for, which it takes as a preference when it starts.
import puppeteer from "puppeteer-core";

export const ENGINES = ["chromium", "firefox"];

const CHROMIUM_ARGS = [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--no-first-run",
  "--disable-quic",
  "--disable-dev-shm-usage",
];

// engine: chromium or firefox; colorScheme: light or dark, for Firefox,
// whose pages cannot be told it one by one.
export function launchBrowser(engine, executablePath, { colorScheme = "light" } = {}) {
  if (engine === "firefox") {
    return puppeteer.launch({
      browser: "firefox",
      executablePath,
      headless: true,
      extraPrefsFirefox: {
        "layout.css.prefers-color-scheme.content-override": colorScheme === "dark" ? 0 : 1,
      },
    });
  }
  return puppeteer.launch({
    browser: "chrome",
    executablePath,
    headless: true,
    args: CHROMIUM_ARGS,
  });
}

// Sets tab's viewport. puppeteer-core also sets the screen's orientation,
// which an older Firefox ESR does not know (140, Debian 12's without its
// security updates): there the size is set alone, and waited for.
export async function resize(tab, viewport) {
  try {
    await tab.setViewport(viewport);
  } catch (error) {
    if (!String(error.message).includes("unknown command emulation.setScreenOrientationOverride")) {
      throw error;
    }
    await tab.waitForFunction(
      (width, height) => globalThis.innerWidth === width && globalThis.innerHeight === height,
      {},
      viewport.width,
      viewport.height,
    );
  }
}

// A new tab of viewport's size in the colour scheme (Chromium emulates it
// per tab; Firefox was launched in it).
export async function newTab(browser, engine, { viewport, colorScheme = "light" }) {
  const tab = await browser.newPage();
  await resize(tab, viewport);
  if (engine === "chromium") {
    await tab.emulateMediaFeatures([{ name: "prefers-color-scheme", value: colorScheme }]);
  }
  return tab;
}
