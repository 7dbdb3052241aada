// Seeding, inspection and fault injection for tests: the same operations in process (the
// `StandinControl` methods) and over HTTP under /__control/.
import type { FaultRule } from "./faults";
import {
  empty,
  HttpError,
  isRecord,
  json,
  readJson,
  type StandinRequest,
  type StandinResponse,
} from "./http";
import type { LoggedRequest, StandinState } from "./state";
import type { Row } from "./tables";

export const CONTROL_PREFIX = "/__control";

export interface SeedUser {
  email: string;
  password: string;
  id?: string;
  /** The memory function's access answer for this user (default false). */
  canUseMemory?: boolean;
}

export interface SeededUser {
  id: string;
  email: string;
}

export type FaultSpec = Omit<FaultRule, "times"> & { times?: number };

export class StandinControl {
  constructor(private readonly state: StandinState) {}

  reset(): void {
    this.state.reset();
  }

  addUser(seed: SeedUser): SeededUser {
    const account = this.state.accounts.add(
      seed.email,
      seed.password,
      seed.id,
      this.state.nowIso(),
    );
    this.state.memoryAccess.set(account.id, seed.canUseMemory ?? false);
    return { id: account.id, email: account.email };
  }

  /** The account that the provider's sign-in page signs in as; null cancels every sign-in. */
  setProviderAccount(provider: string, email: string | null): void {
    if (email === null) {
      this.state.accounts.providerAccounts.delete(provider);
      return;
    }
    const account = this.state.accounts.byEmail(email);
    if (!account) throw new Error(`No account for ${email}`);
    this.state.accounts.providerAccounts.set(provider, account.id);
  }

  /** Inserts rows as the service's administrator: no ownership check, defaults filled in. */
  insertRows(table: string, rows: Row[]): Row[] {
    const spec = this.state.tables.spec(table);
    if (!spec) throw new Error(`No table ${table}`);
    return rows.map((given) => {
      const row = this.state.tables.complete(spec, given, this.state.nowIso());
      this.state.tables.add(spec, row);
      return { ...row };
    });
  }

  rows(table: string): Row[] {
    if (!this.state.tables.spec(table)) throw new Error(`No table ${table}`);
    return this.state.tables.all(table).map((row) => ({ ...row }));
  }

  injectFault(fault: FaultSpec): void {
    this.state.faults.add({ ...fault, times: fault.times ?? 1 });
  }

  /** Moves the service's clock `seconds` away from the real time. */
  shiftClock(seconds: number): void {
    this.state.clock.setOffsetSeconds(seconds);
  }

  setAccessTokenTtl(seconds: number): void {
    this.state.accessTokenTtlSeconds = seconds;
  }

  requests(): LoggedRequest[] {
    return this.state.requests.map((request) => ({ ...request }));
  }

  clearRequests(): void {
    this.state.requests.length = 0;
  }
}

function numberField(body: unknown, name: string): number {
  const value = isRecord(body) ? body[name] : undefined;
  if (typeof value !== "number" || !Number.isFinite(value)) {
    throw new HttpError(400, { error: `"${name}" must be a number` });
  }
  return value;
}

function bodyRecord(request: StandinRequest): Record<string, unknown> {
  const body = readJson(request);
  if (!isRecord(body)) throw new HttpError(400, { error: "Expected a JSON object" });
  return body;
}

function route(control: StandinControl, request: StandinRequest): StandinResponse {
  const path = request.url.pathname.slice(CONTROL_PREFIX.length);
  const method = request.method;
  const tableMatch = path.match(/^\/rows\/([a-z_]+)$/);
  if (tableMatch && method === "GET") return json(200, control.rows(tableMatch[1]));
  if (tableMatch && method === "POST") {
    const body = readJson(request);
    const rows = Array.isArray(body) ? body : [body];
    if (!rows.every(isRecord)) throw new HttpError(400, { error: "Expected rows" });
    return json(201, control.insertRows(tableMatch[1], rows as Row[]));
  }
  switch (`${method} ${path}`) {
    case "POST /reset":
      control.reset();
      return empty(204);
    case "POST /users":
      return json(201, control.addUser(bodyRecord(request) as unknown as SeedUser));
    case "POST /provider-accounts": {
      const body = bodyRecord(request);
      control.setProviderAccount(
        String(body.provider),
        typeof body.email === "string" ? body.email : null,
      );
      return empty(204);
    }
    case "POST /faults":
      control.injectFault(bodyRecord(request) as unknown as FaultSpec);
      return empty(204);
    case "POST /clock":
      control.shiftClock(numberField(readJson(request), "offsetSeconds"));
      return empty(204);
    case "POST /token-ttl":
      control.setAccessTokenTtl(numberField(readJson(request), "seconds"));
      return empty(204);
    case "GET /requests":
      return json(200, control.requests());
    case "DELETE /requests":
      control.clearRequests();
      return empty(204);
    default:
      throw new HttpError(404, { error: `No control route ${method} ${path}` });
  }
}

export function handleControl(control: StandinControl, request: StandinRequest): StandinResponse {
  try {
    return route(control, request);
  } catch (error) {
    if (error instanceof HttpError) throw error;
    throw new HttpError(400, { error: error instanceof Error ? error.message : String(error) });
  }
}
