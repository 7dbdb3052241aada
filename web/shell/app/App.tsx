// The main window's application. Until its providers, routes and layout exist it shows the
// brand, the window it runs in and the current route.
import { useTranslation } from "react-i18next";
import { useLocation } from "react-router";
import { currentWindowLabel } from "../native";
import { Logo } from "../ui/Logo";

export default function App() {
  const { i18n } = useTranslation();
  const { pathname } = useLocation();
  return (
    <main className="flex min-h-screen flex-col items-center justify-center gap-6 p-8 text-center">
      <Logo lockup="vertical" scheme="secondary" height={96} />
      <div className="flex flex-col gap-1">
        <h1 className="font-heading text-2xl">Main window</h1>
        <p className="text-sm text-foreground-secondary">
          {currentWindowLabel() ?? "outside the desktop app"} · {pathname} · {i18n.language}
        </p>
      </div>
    </main>
  );
}
