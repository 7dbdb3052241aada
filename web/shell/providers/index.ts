// The main window's theme, language and toast providers.
export { LanguageProvider, useLanguage, type LanguageContextValue } from "./LanguageProvider";
export {
  isThemeMode,
  ThemeProvider,
  useTheme,
  type ColorScheme,
  type ThemeContextValue,
  type ThemeMode,
} from "./ThemeProvider";
export { ToastProvider, useToast, type ToastActions, type ToastStyle } from "./ToastProvider";
