// The maker's social-network pages, in the order the settings page shows them.
import { SOCIAL_URLS } from "../../platform/service/settings";
import type { SocialIconName } from "../../platform/ui/SocialIcon";

export interface SocialLink {
  name: SocialIconName & keyof typeof SOCIAL_URLS;
  label: string;
  url: string;
}

export const SOCIAL_LINKS: readonly SocialLink[] = [
  { name: "instagram", label: "Instagram", url: SOCIAL_URLS.instagram },
  { name: "tiktok", label: "TikTok", url: SOCIAL_URLS.tiktok },
  { name: "x", label: "X", url: SOCIAL_URLS.x },
  { name: "linkedin", label: "LinkedIn", url: SOCIAL_URLS.linkedin },
  { name: "discord", label: "Discord", url: SOCIAL_URLS.discord },
  { name: "reddit", label: "Reddit", url: SOCIAL_URLS.reddit },
];
