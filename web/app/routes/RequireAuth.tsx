// The signed-in frame: its providers and the layout, for a signed-in user only.
import { Navigate } from "react-router";
import { MemoryStoreProvider } from "../../notes/memory/MemoryStoreProvider";
import { RecordingProvider } from "../../recording/RecordingProvider";
import { UpdaterProvider } from "../../recording/UpdaterProvider";
import { useAuth } from "../../platform/auth/AuthProvider";
import { AppLayout } from "../layout/AppLayout";
import { AssistantAvailabilityProvider } from "../layout/AssistantAvailabilityProvider";
import { FullWindowSpinner } from "../../platform/ui/Spinner";

export function RequireAuth() {
  const { user, loading } = useAuth();
  if (loading) return <FullWindowSpinner />;
  if (!user) return <Navigate to="/login" replace />;
  return (
    <UpdaterProvider>
      <MemoryStoreProvider>
        <AssistantAvailabilityProvider>
          <RecordingProvider>
            <AppLayout />
          </RecordingProvider>
        </AssistantAvailabilityProvider>
      </MemoryStoreProvider>
    </UpdaterProvider>
  );
}
