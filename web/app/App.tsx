// The main window's application: the sign-in session outermost, then theme, language and toasts,
// then the routes.
import { AuthProvider } from "../platform/auth/AuthProvider";
import { LanguageProvider } from "../platform/providers/LanguageProvider";
import { ThemeProvider } from "../platform/providers/ThemeProvider";
import { ToastProvider } from "../platform/providers/ToastProvider";
import { AppRoutes } from "./routes/AppRoutes";

export default function App() {
  return (
    <AuthProvider>
      <ThemeProvider>
        <LanguageProvider>
          <ToastProvider>
            <AppRoutes />
          </ToastProvider>
        </LanguageProvider>
      </ThemeProvider>
    </AuthProvider>
  );
}
