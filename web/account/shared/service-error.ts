/** A failure the hosted service reported: its SQLSTATE or error code and its text. */
export interface ServiceError {
  code?: string;
  message: string;
}
