// The colour scheme of the main window: the user's light, dark or system choice, remembered in
// local storage for an instant start and in the user's settings row, which wins once read.
import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useLayoutEffect,
  useMemo,
  useState,
  useSyncExternalStore,
  type ReactNode,
} from "react";
import { useAuth } from "../auth/AuthProvider";
import { setDocumentScheme } from "../windows/overlay-document";
import { readLocalStorage, THEME_STORAGE_KEY } from "../storage";
import { writeLocalStorage } from "./local-choice";
import { readSettingColumn, writeSettingColumn } from "./settings-row";

export type ThemeMode = "light" | "dark" | "system";
export type ColorScheme = "light" | "dark";

export interface ThemeContextValue {
  themeMode: ThemeMode;
  colorScheme: ColorScheme;
  setThemeMode: (mode: ThemeMode) => Promise<void>;
}

const DARK_QUERY = "(prefers-color-scheme: dark)";
const ThemeContext = createContext<ThemeContextValue | null>(null);

export function isThemeMode(value: unknown): value is ThemeMode {
  return value === "light" || value === "dark" || value === "system";
}

function darkQuery(): MediaQueryList | null {
  return typeof window.matchMedia === "function" ? window.matchMedia(DARK_QUERY) : null;
}

function subscribeToSystemScheme(onChange: () => void): () => void {
  const query = darkQuery();
  query?.addEventListener("change", onChange);
  return () => query?.removeEventListener("change", onChange);
}

function systemScheme(): ColorScheme {
  return darkQuery()?.matches ? "dark" : "light";
}

function storedThemeMode(): ThemeMode {
  const stored = readLocalStorage(THEME_STORAGE_KEY);
  return isThemeMode(stored) ? stored : "system";
}

export function ThemeProvider({ children }: { children: ReactNode }) {
  const { user } = useAuth();
  const [themeMode, setMode] = useState<ThemeMode>(storedThemeMode);
  const system = useSyncExternalStore(
    subscribeToSystemScheme,
    systemScheme,
    () => "light" as const,
  );
  const colorScheme: ColorScheme = themeMode === "system" ? system : themeMode;

  useEffect(() => {
    if (!user) return;
    let current = true;
    readSettingColumn(user.id, "theme_mode")
      .then((value) => {
        if (!current || !isThemeMode(value)) return;
        setMode(value);
        writeLocalStorage(THEME_STORAGE_KEY, value);
      })
      .catch(() => undefined);
    return () => {
      current = false;
    };
  }, [user]);

  useLayoutEffect(() => setDocumentScheme(colorScheme === "dark"), [colorScheme]);

  const userId = user?.id ?? null;
  const setThemeMode = useCallback(
    async (mode: ThemeMode) => {
      setMode(mode);
      writeLocalStorage(THEME_STORAGE_KEY, mode);
      if (userId) await writeSettingColumn(userId, "theme_mode", mode).catch(() => undefined);
    },
    [userId],
  );

  const value = useMemo(
    () => ({ themeMode, colorScheme, setThemeMode }),
    [themeMode, colorScheme, setThemeMode],
  );
  return <ThemeContext.Provider value={value}>{children}</ThemeContext.Provider>;
}

export function useTheme(): ThemeContextValue {
  const value = useContext(ThemeContext);
  if (!value) throw new Error("useTheme must be used within ThemeProvider");
  return value;
}
