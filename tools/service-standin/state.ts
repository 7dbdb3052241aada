// Everything one stand-in instance holds: its database and storage folder, clock, signing key,
// faults, scripted function answers and the log of the requests it served.
import { Accounts } from "./accounts";
import { ChatScripts } from "./chat";
import { ServiceClock } from "./clock";
import type { Database } from "./db/database";
import { Faults, HeldRequests } from "./faults";
import { FunctionScripts } from "./functions";
import { JwtSigner } from "./jwt";
import { MemoryFaults } from "./memory-faults";
import { IntegrationProviders } from "./oauth-providers";
import { RealtimeService } from "./realtime/service";
import { Catalogue } from "./rest/catalogue";
import type { ObjectFiles } from "./storage/files";
import { StreamingService } from "./streaming";

export interface LoggedRequest {
  method: string;
  path: string;
  query: string;
  /** The JSON body of a function call or table write, when it had one. */
  body?: unknown;
}

export const DEFAULT_ACCESS_TOKEN_TTL_SECONDS = 3600;

export type TusLocationForm = "absolute" | "relative";

/** Bytes [from, to) that one PATCH added to a resumable upload. */
export interface TusWrite {
  upload: string;
  from: number;
  to: number;
}

export class StandinState {
  readonly clock = new ServiceClock();
  readonly jwt = new JwtSigner();
  readonly accounts: Accounts;
  readonly faults = new Faults();
  readonly held = new HeldRequests();
  readonly functionScripts = new FunctionScripts();
  readonly realtime: RealtimeService = new RealtimeService(this);
  readonly streaming = new StreamingService();
  readonly memoryFaults = new MemoryFaults();
  /** Scripted answers of single actions of the "memory" function, by action. */
  readonly memoryScripts = new FunctionScripts();
  readonly chatScripts = new ChatScripts();
  /** The integrations' scripted sign-in providers. */
  readonly integrations = new IntegrationProviders(this.clock);
  readonly requests: LoggedRequest[] = [];
  readonly tusWrites: TusWrite[] = [];
  accessTokenTtlSeconds = DEFAULT_ACCESS_TOKEN_TTL_SECONDS;
  /** Whether the resumable endpoint answers a creation with an absolute or a relative Location. */
  tusLocation: TusLocationForm = "absolute";
  /** The address clients use, set once the server listens. */
  baseUrl = "";

  constructor(
    readonly anonKey: string,
    readonly db: Database,
    public catalogue: Catalogue,
    readonly files: ObjectFiles,
  ) {
    this.accounts = new Accounts(db);
  }

  nowIso(): string {
    return this.clock.nowIso();
  }

  /** Reads the tables and functions again, after SQL that may have changed them. */
  reloadCatalogueSync(): void {
    this.catalogue = Catalogue.loadSync(this.db);
  }

  reset(): void {
    this.db.adminSync("SELECT standin.reset()");
    this.files.clear();
    this.clock.reset();
    this.faults.clear();
    this.held.releaseAll();
    this.functionScripts.clear();
    this.realtime.reset();
    this.streaming.reset();
    this.memoryFaults.clear();
    this.memoryScripts.clear();
    this.chatScripts.clear();
    this.integrations.reset();
    this.requests.length = 0;
    this.tusWrites.length = 0;
    this.accessTokenTtlSeconds = DEFAULT_ACCESS_TOKEN_TTL_SECONDS;
    this.tusLocation = "absolute";
  }
}
