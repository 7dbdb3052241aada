// The sidebar's entries, in order.
import {
  Brain,
  CircleCheck,
  CodeXml,
  Eye,
  House,
  LayoutTemplate,
  Settings,
  Share2,
  Sparkles,
  type LucideIcon,
} from "lucide-react";

export interface NavItem {
  /** Translation key. */
  label: string;
  path: string;
  icon: LucideIcon;
  /** Highlighted only on the path itself, not below it. */
  exact: boolean;
  badge?: string;
  shown: "always" | "memory" | "assistant";
}

export const NAV_ITEMS: readonly NavItem[] = [
  { label: "Home", path: "/", icon: House, exact: true, shown: "always" },
  { label: "Shared with Me", path: "/shared", icon: Share2, exact: false, shown: "always" },
  { label: "Ask Velka", path: "/chat", icon: Sparkles, exact: false, shown: "always" },
  { label: "Memory", path: "/memories", icon: Brain, exact: false, shown: "memory" },
  {
    label: "Brimwatch",
    path: "/activity",
    icon: Eye,
    exact: false,
    badge: "Beta",
    shown: "assistant",
  },
  { label: "Actions", path: "/actions", icon: CircleCheck, exact: false, shown: "always" },
  { label: "Templates", path: "/templates", icon: LayoutTemplate, exact: false, shown: "always" },
  {
    label: "API & MCP",
    path: "/settings/developers",
    icon: CodeXml,
    exact: false,
    shown: "always",
  },
  { label: "Settings", path: "/settings", icon: Settings, exact: true, shown: "always" },
];

export function isNavItemActive(item: Pick<NavItem, "path" | "exact">, pathname: string): boolean {
  if (pathname === item.path) return true;
  return !item.exact && pathname.startsWith(`${item.path}/`);
}

export interface NavVisibility {
  canUseMemory: boolean | null;
  assistantPlatform: boolean;
  assistantEnabled: boolean | null;
}

export function visibleNavItems({
  canUseMemory,
  assistantPlatform,
  assistantEnabled,
}: NavVisibility): NavItem[] {
  return NAV_ITEMS.filter(
    (item) =>
      item.shown === "always" ||
      (item.shown === "memory" && canUseMemory === true) ||
      (item.shown === "assistant" && assistantPlatform && assistantEnabled === true),
  );
}
