// The main window's application: the sign-in session outermost, then theme, language and toasts,
// then the routes.
import { LoginPage } from "../account/pages";
import { AuthProvider } from "../platform/auth/AuthProvider";
import { LanguageProvider } from "../platform/providers/LanguageProvider";
import { ThemeProvider } from "../platform/providers/ThemeProvider";
import { ToastProvider } from "../platform/providers/ToastProvider";
import { keptSession } from "../platform/service/client";
import { AppRoutes } from "./routes/AppRoutes";
import { SignedInFrame } from "./routes/RequireAuth";

// The code of what the window shows first loads while the session is restored: the signed-in
// frame when a session is kept, the sign-in page otherwise.
void (keptSession() ? SignedInFrame : LoginPage).preload();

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
