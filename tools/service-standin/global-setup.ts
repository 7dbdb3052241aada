// Vitest global set-up: one PostgreSQL server for the whole run, its template database migrated
// once; every stand-in of the run's test files makes its own database from that template.
import { Cluster, CLUSTER_ENV } from "./db/cluster";

export default async function setup(): Promise<() => void> {
  const cluster = await Cluster.start();
  process.env[CLUSTER_ENV] = cluster.folder;
  return () => {
    delete process.env[CLUSTER_ENV];
    cluster.stopSync();
  };
}
