// Faults of the "memory" function set by tests, per action: the call fails with a status, or it
// is carried out and its answer carries an `error` besides.

export interface MemoryFault {
  action: string;
  /** The failing status (default 500), answered with {error} and no change to the library. */
  status?: number;
  /** Carry the action out and add `error` to its answer instead of failing the call. */
  inAnswer?: boolean;
  /** The error text (default "memory <action> failed"). */
  error?: string;
  /** How many calls of the action it hits (default 1). */
  times?: number;
}

export type ArmedMemoryFault = Required<Pick<MemoryFault, "error">> & MemoryFault;

export class MemoryFaults {
  private faults: Array<ArmedMemoryFault & { times: number }> = [];

  add(fault: MemoryFault): void {
    if (typeof fault.action !== "string") throw new Error("A memory fault names its action");
    this.faults.push({
      ...fault,
      error: fault.error ?? `memory ${fault.action} failed`,
      times: fault.times ?? 1,
    });
  }

  /** The first fault armed for the action, spending one of its calls. */
  take(action: string): ArmedMemoryFault | undefined {
    const index = this.faults.findIndex((fault) => fault.action === action);
    if (index < 0) return undefined;
    const fault = this.faults[index];
    fault.times -= 1;
    if (fault.times <= 0) this.faults.splice(index, 1);
    return fault;
  }

  clear(): void {
    this.faults = [];
  }
}
