// The route table as routes: the sign-in page behind the public-only guard, every other page in
// the signed-in frame, each page inside its own error boundary with a spinner while its code
// loads, and any other path replaced by "/".
import { Suspense } from "react";
import { Navigate, Route, Routes, useLocation } from "react-router";
import { PageErrorBoundary } from "../../platform/ui";
import { ContentSpinner, FullWindowSpinner } from "../../platform/ui/Spinner";
import { PublicOnlyRoute } from "./PublicOnlyRoute";
import { RequireAuth } from "./RequireAuth";
import { ROUTE_TABLE, type RouteEntry } from "./route-table";

/** The page of one route, inside an error boundary that a move to another address renews. A
 *  signed-in page waits for its code inside the frame; the sign-in page fills the window. */
function GuardedPage({ path, page: Page, guard }: RouteEntry) {
  const { pathname } = useLocation();
  return (
    <PageErrorBoundary key={pathname} page={path}>
      <Suspense fallback={guard === "signed-in" ? <ContentSpinner /> : <FullWindowSpinner />}>
        <Page />
      </Suspense>
    </PageErrorBoundary>
  );
}

function routesGuardedBy(guard: RouteEntry["guard"]) {
  return ROUTE_TABLE.filter((entry) => entry.guard === guard).map((entry) => (
    <Route key={entry.path} path={entry.path} element={<GuardedPage {...entry} />} />
  ));
}

export function AppRoutes() {
  return (
    <Routes>
      <Route element={<PublicOnlyRoute />}>{routesGuardedBy("public-only")}</Route>
      <Route element={<RequireAuth />}>{routesGuardedBy("signed-in")}</Route>
      <Route path="*" element={<Navigate to="/" replace />} />
    </Routes>
  );
}
