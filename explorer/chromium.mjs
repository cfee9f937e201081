// Headless Chromium as the browser test and the speed script start it:
// without the sandbox (they may run as root), without the background
// connections a closed network refuses, and with its shared memory on disk
// where /dev/shm is small.
import { chromium } from "playwright-core";

export function launchChromium(executablePath) {
  return chromium.launch({
    executablePath,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--no-first-run",
      "--disable-quic",
      "--disable-dev-shm-usage",
    ],
  });
}
