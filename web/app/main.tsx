// Entry module of every window. It also carries the libraries every page module shares (React,
// React DOM, React Router, i18next and its React binding) and the one translation service with
// its English table.
import { createRoot } from "react-dom/client";
import { bootstrapWindow } from "./bootstrap";
import { isDesktopRuntime } from "../platform/windows/desktop-runtime";
import { i18nInit, i18nReady } from "../platform/i18n";
import { installDragRegions } from "../platform/native";
import { readWindowParam } from "../platform/windows/window-param";
import "../platform/styles/index.css";

i18nInit();
if (isDesktopRuntime()) installDragRegions();
const windowParam = readWindowParam(window.location.search);
const root = createRoot(document.getElementById("root")!);
// The first render waits for the start-up language's table: no text shows in another language first.
i18nReady()
  .then(() => bootstrapWindow(root, windowParam))
  .catch((error: unknown) => {
    console.error("Page failed to load:", error);
  });
