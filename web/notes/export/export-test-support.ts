// Export connections and outcomes as the notes-export service answers them, for tests.
import type {
  ExportConnection,
  ExportOutcome,
} from "../../account/integrations/notes-export-service";

/** A connection to `provider` with no account or destination chosen. */
export const exportConnection = (provider: string, id = `c-${provider}`): ExportConnection => ({
  id,
  provider,
  provider_email: null,
  target_id: null,
  target_name: null,
  target_type: null,
  auto_sync: false,
  metadata: null,
});

/** One note pushed successfully, with `change` applied. */
export const exportOutcome = (change: Partial<ExportOutcome>): ExportOutcome => ({
  succeeded: 1,
  total: 1,
  results: [{ status: "success" }],
  error: null,
  ...change,
});
