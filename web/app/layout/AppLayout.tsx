// The frame of the signed-in main window: the sidebar as a column (or, below the breakpoint, as a
// drawer), the header and the scrolling content area, the always-mounted controls of the
// recording flow, and the floating dock their cards and the update banner stand in.
import { useCallback, useState } from "react";
import { Outlet, useLocation } from "react-router";
import { BrimwatchController, DictationController } from "../../account/assistant-controllers";
import { AppHeader } from "../../recording/AppHeader";
import {
  CalendarReminderScheduler,
  MeetingPresence,
  RecordingOverlay,
  RecordingPill,
  TrayEventListener,
  UpdateBanner,
} from "../../recording/floating-controls";
import { IndicatorBridge } from "../../recording/IndicatorBridge";
import { PermissionBootstrap } from "../../recording/PermissionBootstrap";
import { DOCK_ROOM, FloatingDockProvider } from "../../platform/ui";
import { joinClassNames } from "../../platform/ui/classes";
import { useLayer } from "../../platform/ui/use-layer";
import { useAssistantAvailability } from "./AssistantAvailabilityProvider";
import { Sidebar } from "./Sidebar";
import { useNarrowWindow } from "./use-narrow-window";

export function AppLayout() {
  const { pathname } = useLocation();
  // The drawer is open for the path it was opened on; any route change closes it.
  const [drawerOpenOn, setDrawerOpenOn] = useState<string | null>(null);
  const closeDrawer = useCallback(() => setDrawerOpenOn(null), []);
  const narrow = useNarrowWindow(closeDrawer);
  const assistantEnabled = useAssistantAvailability();
  const drawerOpen = narrow && drawerOpenOn === pathname;
  const drawer = useLayer({ open: drawerOpen, onEscape: closeDrawer });

  return (
    <FloatingDockProvider>
      <div className="relative flex h-screen w-full overflow-hidden bg-background text-foreground">
        {!narrow && <Sidebar />}
        {narrow && (
          <div
            data-testid="drawer"
            data-open={drawerOpen}
            className={joinClassNames(
              "fixed inset-0 z-50",
              drawerOpen ? "visible" : "invisible transition-[visibility] delay-300 duration-0",
            )}
          >
            <div
              aria-hidden="true"
              onClick={closeDrawer}
              className={joinClassNames(
                "absolute inset-0 bg-black/30 transition-opacity duration-300",
                drawerOpen ? "opacity-100" : "opacity-0",
              )}
            />
            <div
              ref={drawer}
              tabIndex={-1}
              className={joinClassNames(
                "absolute inset-y-0 left-0 outline-none transition-transform duration-300 ease-out",
                drawerOpen ? "translate-x-0" : "-translate-x-full",
              )}
            >
              <Sidebar asDrawer open={drawerOpen} onClose={closeDrawer} />
            </div>
          </div>
        )}
        <div className="flex min-w-0 flex-1 flex-col">
          <AppHeader showMenu={narrow} onMenuClick={() => setDrawerOpenOn(pathname)} />
          <main className="min-h-0 flex-1 overflow-y-auto" style={DOCK_ROOM}>
            <Outlet />
          </main>
        </div>
        <RecordingPill />
        <IndicatorBridge />
        <RecordingOverlay />
        <CalendarReminderScheduler />
        <MeetingPresence />
        <TrayEventListener />
        <PermissionBootstrap />
        <UpdateBanner />
        {assistantEnabled === true && (
          <>
            <BrimwatchController />
            <DictationController />
          </>
        )}
      </div>
    </FloatingDockProvider>
  );
}
