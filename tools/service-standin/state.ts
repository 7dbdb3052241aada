// Everything the stand-in holds for one run: clock, signing key, accounts, tables, faults and the
// log of the requests it served.
import { Accounts } from "./accounts";
import { ServiceClock } from "./clock";
import { Faults } from "./faults";
import { JwtSigner } from "./jwt";
import { Tables } from "./tables";

export interface LoggedRequest {
  method: string;
  path: string;
  query: string;
}

export const DEFAULT_ACCESS_TOKEN_TTL_SECONDS = 3600;

export class StandinState {
  readonly clock = new ServiceClock();
  readonly jwt = new JwtSigner();
  readonly accounts = new Accounts();
  readonly tables = new Tables();
  readonly faults = new Faults();
  /** Whether the memory library is open to a user (the memory function's "access" answer). */
  readonly memoryAccess = new Map<string, boolean>();
  readonly requests: LoggedRequest[] = [];
  accessTokenTtlSeconds = DEFAULT_ACCESS_TOKEN_TTL_SECONDS;
  /** The address clients use, set once the server listens. */
  baseUrl = "";

  constructor(readonly anonKey: string) {}

  nowIso(): string {
    return new Date(this.clock.nowMs()).toISOString();
  }

  reset(): void {
    this.clock.reset();
    this.accounts.clear();
    this.tables.clear();
    this.faults.clear();
    this.memoryAccess.clear();
    this.requests.length = 0;
    this.accessTokenTtlSeconds = DEFAULT_ACCESS_TOKEN_TTL_SECONDS;
  }
}
