// The route table as routes: the sign-in page behind the public-only guard, every other page in
// the signed-in frame, each page inside its own error boundary, and any other path replaced by
// "/".
import { Navigate, Route, Routes, useLocation } from "react-router";
import { PageErrorBoundary } from "../../platform/ui";
import { PublicOnlyRoute } from "./PublicOnlyRoute";
import { RequireAuth } from "./RequireAuth";
import { ROUTE_TABLE, type RouteEntry } from "./route-table";

/** The page of one route, inside an error boundary that a move to another address renews. */
function GuardedPage({ path, page: Page }: RouteEntry) {
  const { pathname } = useLocation();
  return (
    <PageErrorBoundary key={pathname} page={path}>
      <Page />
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
