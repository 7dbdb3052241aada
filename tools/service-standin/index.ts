export { startStandin, type Standin, type StandinOptions } from "./server";
export {
  integrationBuildSettings,
  type IntegrationProvider,
  type ProviderAccountSeed,
} from "./oauth-providers";
export type {
  BucketSpec,
  ReferralSeed,
  SeedUser,
  SeededUser,
  StandinControl,
  StoredObject,
  TusUpload,
} from "./control";
export type { Row } from "./db/protocol";
export type { FaultSpec } from "./faults";
export type { ScriptedAnswer } from "./functions";
export type { ProcessingOutcome } from "./process-note";
export type { RealtimeChannelInfo } from "./realtime/service";
export type { LoggedRequest, TusWrite } from "./state";
export type { StreamConnection, StreamStep } from "./streaming";
