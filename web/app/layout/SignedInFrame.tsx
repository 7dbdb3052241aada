// The signed-in main window's providers around its layout; loaded once a user is signed in, so
// that the sign-in page parses none of it.
import { MemoryStoreProvider } from "../../notes/memory/MemoryStoreProvider";
import { RecordingProvider } from "../../recording/RecordingProvider";
import { UpdaterProvider } from "../../recording/UpdaterProvider";
import { AppLayout } from "./AppLayout";
import { AssistantAvailabilityProvider } from "./AssistantAvailabilityProvider";

export function SignedInFrame() {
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
