// The route table as routes: the sign-in page behind the public-only guard, every other page in
// the signed-in frame, and any other path replaced by "/".
import { Navigate, Route, Routes } from "react-router";
import { PublicOnlyRoute } from "./PublicOnlyRoute";
import { RequireAuth } from "./RequireAuth";
import { ROUTE_TABLE, type RouteEntry } from "./route-table";

function routesGuardedBy(guard: RouteEntry["guard"]) {
  return ROUTE_TABLE.filter((entry) => entry.guard === guard).map(({ path, page: Page }) => (
    <Route key={path} path={path} element={<Page />} />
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
