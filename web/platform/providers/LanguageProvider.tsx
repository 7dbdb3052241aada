// The interface language of the main window: the user's choice (a language code, or "system" for
// the device's), remembered in local storage and in the user's settings row, which wins once read.
import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useState,
  type ReactNode,
} from "react";
import { useAuth } from "../auth/AuthProvider";
import {
  findLanguageOption,
  i18n,
  resolveLanguage,
  SYSTEM_LANGUAGE,
  type SupportedLanguage,
} from "../i18n";
import { LANGUAGE_STORAGE_KEY, readLocalStorage } from "../storage";
import { writeLocalStorage } from "./local-choice";
import { readSettingColumn, writeSettingColumn } from "./settings-row";

export interface LanguageContextValue {
  /** The chosen code, or "system". */
  language: string;
  /** The language shown. */
  effective: SupportedLanguage;
  setLanguage: (code: string) => Promise<void>;
}

const LanguageContext = createContext<LanguageContextValue | null>(null);

function storedLanguage(): string {
  const stored = readLocalStorage(LANGUAGE_STORAGE_KEY);
  return stored ? findLanguageOption(stored).code : SYSTEM_LANGUAGE;
}

function deviceLanguage(): string | null {
  return typeof navigator === "undefined" ? null : navigator.language;
}

export function LanguageProvider({ children }: { children: ReactNode }) {
  const { user } = useAuth();
  const [language, setChosen] = useState(storedLanguage);
  const effective = resolveLanguage(language, deviceLanguage());

  useEffect(() => {
    if (!user) return;
    let current = true;
    readSettingColumn(user.id, "system_language")
      .then((value) => {
        if (!current || !value) return;
        const code = findLanguageOption(value).code;
        setChosen(code);
        writeLocalStorage(LANGUAGE_STORAGE_KEY, code);
      })
      .catch(() => undefined);
    return () => {
      current = false;
    };
  }, [user]);

  useEffect(() => {
    document.documentElement.lang = effective;
    if (i18n.language !== effective) void i18n.changeLanguage(effective);
  }, [effective]);

  const userId = user?.id ?? null;
  const setLanguage = useCallback(
    async (code: string) => {
      const normalized = findLanguageOption(code).code;
      setChosen(normalized);
      writeLocalStorage(LANGUAGE_STORAGE_KEY, normalized);
      if (userId)
        await writeSettingColumn(userId, "system_language", normalized).catch(() => undefined);
    },
    [userId],
  );

  const value = useMemo(
    () => ({ language, effective, setLanguage }),
    [language, effective, setLanguage],
  );
  return <LanguageContext.Provider value={value}>{children}</LanguageContext.Provider>;
}

export function useLanguage(): LanguageContextValue {
  const value = useContext(LanguageContext);
  if (!value) throw new Error("useLanguage must be used within LanguageProvider");
  return value;
}
