// Test support of the shared-notes pages: the three users their stand-in tests seed, Ada (who
// shares), Bob and Cy, each with PASSWORD.
import type { Standin } from "../../../tools/service-standin";
import { PASSWORD } from "../../platform/service/page-standin";

export const ADA = "aaaaaaaa-0000-4000-8000-00000000000a";
export const BOB = "bbbbbbbb-0000-4000-8000-00000000000b";
export const CY = "cccccccc-0000-4000-8000-00000000000c";

/** Empties the stand-in and adds ada@, bob@ and cy@example.com; Ada is named "Ada Lovelace". */
export function resetWithThreeUsers(standin: Standin): void {
  const { control } = standin;
  control.reset();
  for (const [id, email] of [
    [ADA, "ada@example.com"],
    [BOB, "bob@example.com"],
    [CY, "cy@example.com"],
  ]) {
    control.addUser({ id, email, password: PASSWORD });
  }
  control.insertRows("user_settings", [{ user_id: ADA, display_name: "Ada Lovelace" }]);
}
