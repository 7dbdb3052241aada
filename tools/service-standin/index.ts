export { startStandin, STANDIN_ANON_KEY, type Standin, type StandinOptions } from "./server";
export type { FaultSpec, SeedUser, SeededUser, StandinControl } from "./control";
export type { LoggedRequest } from "./state";
export type { Row } from "./tables";
