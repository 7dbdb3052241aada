// The assistant's page: only on platforms with the assistant, and only while it is switched on.
import { Navigate } from "react-router";
import { ActivityPage } from "../../account/pages";
import { useAssistantAvailability } from "../layout/AssistantAvailabilityProvider";
import { ContentSpinner } from "../../platform/ui/Spinner";
import { ASSISTANT_PLATFORM } from "../../platform/flags";

export function ActivityRouteGuard() {
  const enabled = useAssistantAvailability();
  if (!ASSISTANT_PLATFORM || enabled === false) return <Navigate to="/" replace />;
  if (enabled === null) return <ContentSpinner />;
  return <ActivityPage />;
}
