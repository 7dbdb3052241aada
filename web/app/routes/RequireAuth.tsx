// The signed-in frame, for a signed-in user only; its code loads the first time it is shown.
import { Suspense } from "react";
import { Navigate } from "react-router";
import { useAuth } from "../../platform/auth/AuthProvider";
import { lazyPage } from "../../platform/ui/lazy-page";
import { FullWindowSpinner } from "../../platform/ui/Spinner";

export const SignedInFrame = lazyPage(() => import("../layout/SignedInFrame"), "SignedInFrame");

export function RequireAuth() {
  const { user, loading } = useAuth();
  if (loading) return <FullWindowSpinner />;
  if (!user) return <Navigate to="/login" replace />;
  return (
    <Suspense fallback={<FullWindowSpinner />}>
      <SignedInFrame />
    </Suspense>
  );
}
