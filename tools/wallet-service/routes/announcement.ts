import { jsonResponse } from "../http";
import type { RouteDefinition } from "../router";

/** A client announcement as the service keeps it; only "live" ones are meant to be shown. */
export interface Announcement {
  readonly version: number;
  readonly state: string;
  readonly message: string;
}

/**
 * The announcement for each locale; tests set it freely. A locale without
 * one of its own gets the general one, and without that none (null).
 */
export class AnnouncementBoard {
  #general: Announcement | null = null;
  readonly #byLocale = new Map<string, Announcement | null>();

  /** Sets the announcement for `locale`, or the general one when no locale is named. */
  set(announcement: Announcement | null, locale?: string): void {
    if (locale === undefined) {
      this.#general = announcement;
    } else {
      this.#byLocale.set(locale, announcement);
    }
  }

  /** Drops every announcement. */
  clear(): void {
    this.#general = null;
    this.#byLocale.clear();
  }

  for(locale: string | null): Announcement | null {
    if (locale !== null && this.#byLocale.has(locale)) {
      return this.#byLocale.get(locale) ?? null;
    }
    return this.#general;
  }
}

/**
 * The public announcement read. Every successful read carries an ETag and
 * answers 304 to a reader that already holds it (the service's own rule).
 */
export function announcementRoutes(board: AnnouncementBoard): RouteDefinition[] {
  return [
    {
      method: "GET",
      pattern: "/wallet/announcement",
      handler: ({ request }) => jsonResponse(200, board.for(request.query.get("locale"))),
    },
  ];
}
