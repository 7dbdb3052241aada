// Routes only a signed-out user sees (the sign-in page); a signed-in user goes home.
import { Navigate, Outlet } from "react-router";
import { useAuth } from "../../platform/auth/AuthProvider";
import { FullWindowSpinner } from "../../platform/ui/Spinner";

export function PublicOnlyRoute() {
  const { user, loading } = useAuth();
  if (loading) return <FullWindowSpinner />;
  if (user) return <Navigate to="/" replace />;
  return <Outlet />;
}
